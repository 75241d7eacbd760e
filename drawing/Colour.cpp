/*
 * Stores colour channels as given, unclamped, and limits them to 0-255 only when packing a pixel.
 */
#include "Colour.h"

#include <algorithm>
#include <utility>

Colour::Colour() : red(0), green(0), blue(0) {}

Colour::Colour(int32_t r, int32_t g, int32_t b) : red(r), green(g), blue(b) {}

Colour::Colour(std::string n, int32_t r, int32_t g, int32_t b)
    : name(std::move(n)), red(r), green(g), blue(b) {}

uint32_t Colour::packed() const {
  const auto channel = [](int32_t value) {
    return static_cast<uint32_t>(std::clamp<int32_t>(value, 0, 255));
  };
  // Clamping keeps each channel out of its neighbours' bits: (300, -5, 16) packs to 0xFFFF0010.
  return 0xFF000000u | channel(red) << 16 | channel(green) << 8 | channel(blue);
}

std::ostream& operator<<(std::ostream& os, const Colour& colour) {
  if (!colour.name.empty()) os << colour.name << " ";
  return os << "[" << colour.red << ", " << colour.green << ", " << colour.blue << "]";
}
