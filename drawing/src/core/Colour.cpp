// A colour's default (an unnamed black), packing and unpacking colours, the sRGB pair, and how a
// colour prints.

#include "Colour.h"

#include <algorithm>
#include <array>
#include <cmath>

Colour::Colour() : red(0), green(0), blue(0) {}

uint32_t Colour::packed() const {
  // Clamping keeps a channel inside its own byte: 300 packs as 255 and -5 as 0, where unclamped
  // bits would spill into the neighbouring channels.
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
    // The negated test catches NaN, for which every comparison is false; lround then sees only
    // values between 0 and 1.
    if (!(value > 0.0f)) return 0u;  // also NaN
    if (value >= 1.0f) return 255u;
    return static_cast<uint32_t>(std::lround(value * 255.0f));
  };
  return 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
}

// The alpha byte is dropped, so packing the result again gives an opaque pixel: 0x80102030 comes
// back as 0xFF102030.
Colour Colour::unpack(uint32_t pixel) {
  return Colour(static_cast<int32_t>(pixel >> 16 & 0xFF), static_cast<int32_t>(pixel >> 8 & 0xFF),
                static_cast<int32_t>(pixel & 0xFF));
}

double Colour::srgbFromLinear(double linear) {
  return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

double Colour::linearFromSrgb(double encoded) {
  return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

float Colour::linearOfCode(uint32_t code) {
  // Filled on the first call and only read afterwards; the language makes this initialisation safe
  // across threads.
  static const std::array<float, 256> table = [] {
    std::array<float, 256> linear{};
    for (int i = 0; i < 256; ++i) linear[i] = static_cast<float>(linearFromSrgb(i / 255.0));
    return linear;
  }();
  // The mask allows a shifted pixel to be passed whole: 0x1234 reads entry 0x34.
  return table[code & 0xFF];
}

std::ostream& operator<<(std::ostream& os, const Colour& colour) {
  if (!colour.name.empty()) os << colour.name << " ";
  return os << "[" << colour.red << ", " << colour.green << ", " << colour.blue << "]";
}
