#pragma once

// A window dump in X's own XWD format (what `xwd` writes): a header of big-endian 32-bit fields,
// a colour map, then the pixels. Read here directly, for 32-bit pixels, so no converter stands
// between the screen and a test.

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
  // The pixel as 0xAARRGGBB (the alpha byte as the server left it).
  uint32_t pixel(size_t x, size_t y) const {
    const size_t start = field(0) + field(19) * 12 + y * field(12) + x * 4;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data()) + start;
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
  }
  // A whole dump of 32-bit, least-significant-byte-first pixels.
  bool complete() const {
    return data.size() >= 100 && bitsPerPixel() == 32 && lsbFirst() &&
           data.size() >= field(0) + field(19) * 12 + height() * field(12);
  }
  std::string data;
};
