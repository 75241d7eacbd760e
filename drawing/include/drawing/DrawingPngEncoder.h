#pragma once

// A fast PNG encoder for rendered frames: 8-bit RGB (alpha dropped), each row filtered with the
// PNG filter whose output looks cheapest, compressed with one dynamic Huffman table built from a
// sample of the filtered rows and with matches only as runs (a byte repeated, or a pixel
// repeated), which flat areas and rows equal to the row above turn into long runs. The hot loops
// are compiled twice, for AVX2 and for any x86-64 (or other) processor, chosen at run time; both
// give the same bytes. Used by savePNG; callers may use it directly to encode into memory or to
// use more than one core.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "DrawingPixelView.h"

class DrawingPngEncoder {
 public:
  enum class Path { Fastest, Portable };

  // The PNG file's bytes for a view of packed 0xAARRGGBB pixels. `threads` (1 or more) encode
  // bands of rows side by side. Width and height must be 1 to 2^31 − 1; an empty vector is
  // returned otherwise, and when memory runs out (on any of the threads). Never throws.
  static std::vector<unsigned char> encode(const DrawingPixelReadView& view, unsigned threads = 1,
                                           Path path = Path::Fastest);

 private:
  static std::vector<unsigned char> encodeOrThrow(const DrawingPixelReadView& view,
                                                  unsigned threads, Path path);
};
