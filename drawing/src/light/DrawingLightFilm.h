#pragma once

// The film file: a light frame's whole state as a NumPy .npy file (format 1.0, read in 1.0, 2.0
// and 3.0) of height × width records, each a pixel's red, green, blue and weight sums as
// little-endian doubles and its sample count as a little-endian uint32, 36 bytes, with no
// padding. The header is the Python dict numpy.save writes, padded with spaces to a multiple of
// 64 bytes and ended by a newline.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "DrawingLightFrame.h"

class DrawingLightFilm {
 public:
  static constexpr size_t kPixelBytes = 36;

  // The film of `width` × `height` pixels, handed to `write` in pieces of at most a few hundred
  // kilobytes; it stops as soon as `write` returns false (a sink that failed says so itself).
  static void encode(size_t width, size_t height, const DrawingLightFrame::Sum* sums,
                     const uint32_t* counts, const std::function<bool(const char*, size_t)>& write);

  // What a film's header says, and where its pixels begin.
  struct Layout {
    size_t width = 0, height = 0;
    size_t pixelsAt = 0;
  };
  // Checks a film's header and its length against it. Throws DrawingImageError naming `name`
  // (unknownFormat, unsupported, malformed, tooLarge).
  static Layout layout(const std::string& bytes, const std::string& name);
  // `pixels` records from `data` into the sums and counts.
  static void decode(const char* data, size_t pixels, DrawingLightFrame::Sum* sums,
                     uint32_t* counts);
};
