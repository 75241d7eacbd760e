#pragma once

// A window dump in X's own XWD format (what `xwd` writes): a header of big-endian 32-bit fields,
// a colour map, then the pixels. Read here directly, for 32-bit pixels and the 16-bit ones of a
// 5-6-5 display, so no converter stands between the screen and a test.

#include <cstddef>
#include <cstdint>
#include <string>

struct WindowDump {
  uint32_t field(size_t index) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data()) + 4 * index;
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
  }
  uint32_t width() const { return field(4); }
  uint32_t height() const { return field(5); }
  bool lsbFirst() const { return field(7) == 0; }
  uint32_t bitsPerPixel() const { return field(11); }
  // The pixel as 0xAARRGGBB (the alpha byte as the server left it). A 16-bit pixel's 5, 6 and 5
  // bits are the top bits of its red, green and blue bytes, the rest zero, alpha 0xFF.
  uint32_t pixel(size_t x, size_t y) const {
    const size_t start = field(0) + field(19) * 12 + y * field(12) + x * (bitsPerPixel() / 8);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data()) + start;
    if (bitsPerPixel() == 16) {
      const uint32_t word = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8;
      return 0xFF000000u | (word & 0xF800u) << 8 | (word & 0x07E0u) << 5 | (word & 0x001Fu) << 3;
    }
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
  }
  // The bits of red, green and blue (0xRRGGBB) the screen keeps.
  uint32_t keptColourBits() const { return bitsPerPixel() == 16 ? 0xF8FCF8u : 0xFFFFFFu; }
  // A whole dump of least-significant-byte-first pixels: 32-bit, or 16-bit of red 5, green 6
  // and blue 5 bits.
  bool complete() const {
    const bool layout = bitsPerPixel() == 32 || (bitsPerPixel() == 16 && field(14) == 0xF800u &&
                                                 field(15) == 0x07E0u && field(16) == 0x001Fu);
    return data.size() >= 100 && layout && lsbFirst() &&
           data.size() >= field(0) + field(19) * 12 + height() * field(12);
  }
  std::string data;
};
