#pragma once

// A colour as a renderer's model carries it: an optional name (as material files give it) and
// three 32-bit channels, 0 to 255 for displayable colours. The default is an unnamed black.
// Its text form is "name [red, green, blue]", or "[red, green, blue]" without a name.

#include <cstdint>
#include <ostream>
#include <string>

class Colour {
 public:
  std::string name;
  int32_t red;
  int32_t green;
  int32_t blue;

  Colour();
  Colour(int32_t r, int32_t g, int32_t b);
  Colour(std::string n, int32_t r, int32_t g, int32_t b);

  // The opaque packed pixel 0xFFRRGGBB, each channel clamped to 0..255.
  uint32_t packed() const;

  // Packing and unpacking pixels. From 0..255 channels, clamped; from 0..1 channels, scaled by
  // 255, rounded to nearest and clamped (NaN counts as 0). Both give opaque pixels.
  static uint32_t pack(int red, int green, int blue);
  static uint32_t packUnit(float red, float green, float blue);
  // The red, green and blue of a packed pixel, unnamed; its alpha is dropped.
  static Colour unpack(uint32_t pixel);
};

std::ostream& operator<<(std::ostream& os, const Colour& colour);
