#pragma once

// A colour as a renderer's model carries it: an optional name (as material files give it) and
// three 32-bit channels, 0 to 255 for displayable colours. The default is an unnamed black.
// Its text form is "name [red, green, blue]", or "[red, green, blue]" without a name.
// Beside it, the library's one home for what a colour's numbers mean: packing pixels, the sRGB
// curve and its inverse, packed pixels as bytes, and samples of any width as 8 bits.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>

class Colour {
 public:
  std::string name;
  int32_t red;
  int32_t green;
  int32_t blue;

  Colour();
  // Inline, as every model triangle a loader builds takes one.
  Colour(int32_t r, int32_t g, int32_t b) : red(r), green(g), blue(b) {}
  Colour(std::string n, int32_t r, int32_t g, int32_t b)
      : name(std::move(n)), red(r), green(g), blue(b) {}

  // The opaque packed pixel 0xFFRRGGBB, each channel clamped to 0..255.
  uint32_t packed() const;

  // Packing and unpacking pixels. From 0..255 channels, clamped; from 0..1 channels, scaled by
  // 255, rounded to nearest and clamped (NaN counts as 0). Both give opaque pixels.
  static uint32_t pack(int red, int green, int blue);
  static uint32_t packUnit(float red, float green, float blue);
  // The red, green and blue of a packed pixel, unnamed; its alpha is dropped.
  static Colour unpack(uint32_t pixel);

  // The sRGB pair, 0..1 to 0..1: the standard curve from linear light (12.92 v up to 0.0031308,
  // then 1.055 v^(1/2.4) - 0.055) and its exact inverse.
  static double srgbFromLinear(double linear);
  static double linearFromSrgb(double encoded);
  // An 8-bit sRGB code (0..255; higher bits ignored) as linear light, by the exact inverse.
  static float linearOfCode(uint32_t code);

  // Red, green and blue bytes of `count` packed pixels, in that order, into `rgb` (3 × count).
  static void toRgbBytes(const uint32_t* pixels, size_t count, unsigned char* rgb) {
    for (size_t i = 0; i < count; ++i) {
      const uint32_t pixel = pixels[i];
      rgb[3 * i] = static_cast<unsigned char>(pixel >> 16);
      rgb[3 * i + 1] = static_cast<unsigned char>(pixel >> 8);
      rgb[3 * i + 2] = static_cast<unsigned char>(pixel);
    }
  }
  // The one rule by which every reader widens a sample of 0..`maximum` (at least 1) to 8 bits:
  // rounded to the nearest (a 5-bit 24 is 197, a 16-bit 32768 is 128), so that the same colour
  // stored at any width reads back as the same 8-bit value in every format.
  static uint32_t toEightBits(uint64_t value, uint64_t maximum) {
    return static_cast<uint32_t>((value * 255 + maximum / 2) / maximum);
  }
};

std::ostream& operator<<(std::ostream& os, const Colour& colour);
