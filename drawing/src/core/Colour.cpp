// Packing and unpacking colours, and how a colour prints.

#include "Colour.h"

#include <algorithm>
#include <cmath>
#include <utility>

Colour::Colour() : red(0), green(0), blue(0) {}

Colour::Colour(int32_t r, int32_t g, int32_t b) : red(r), green(g), blue(b) {}

Colour::Colour(std::string n, int32_t r, int32_t g, int32_t b)
    : name(std::move(n)), red(r), green(g), blue(b) {}

uint32_t Colour::packed() const {
  const auto channel = [](int32_t value) {
    return static_cast<uint32_t>(std::clamp<int32_t>(value, 0, 255));
  };
  return 0xFF000000u | channel(red) << 16 | channel(green) << 8 | channel(blue);
}

uint32_t Colour::pack(int r, int g, int b) {
  return Colour(r, g, b).packed();
}

uint32_t Colour::packUnit(float r, float g, float b) {
  const auto channel = [](float value) {
    if (!(value > 0.0f)) return 0u;  // also NaN
    if (value >= 1.0f) return 255u;
    return static_cast<uint32_t>(std::lround(value * 255.0f));
  };
  return 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
}

Colour Colour::unpack(uint32_t pixel) {
  return Colour(static_cast<int32_t>(pixel >> 16 & 0xFF), static_cast<int32_t>(pixel >> 8 & 0xFF),
                static_cast<int32_t>(pixel & 0xFF));
}

std::ostream& operator<<(std::ostream& os, const Colour& colour) {
  if (!colour.name.empty()) os << colour.name << " ";
  return os << "[" << colour.red << ", " << colour.green << ", " << colour.blue << "]";
}
