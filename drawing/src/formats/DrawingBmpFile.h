#pragma once

// Writing BMP files through SDL, and reading Windows BMP files into packed 0xAARRGGBB pixels: every
// header version (the OS/2 core header and BITMAPINFOHEADER to V5), 1, 4 and 8-bit palettes, 16, 24
// and 32-bit colours with any contiguous channel masks, run-length encoded 4 and 8-bit data, and
// rows from the bottom or the top. A fourth byte or a mask's spare bits are alpha only where the
// header gives an alpha mask; otherwise pixels are opaque. Run-length data that runs past its row
// or the image, and a palette index past the palette, are refused rather than decoded into a wrong
// picture.

#include <string>

#include "DrawingPixelView.h"

class DrawingBmpFile {
 public:
  // Has SDL write the frame as a 32-bit BMP with its alpha; creates or replaces `filename`; true
  // when the whole file was written.
  static bool save(const DrawingPixelReadView& frame, const std::string& filename);
  // Throws DrawingImageError naming `name` and the reason.
  static DrawingImagePixels decode(const std::string& bytes, const std::string& name);
};
