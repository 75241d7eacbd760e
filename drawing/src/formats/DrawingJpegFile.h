#pragma once

// JPEG files through libjpeg-turbo: reading baseline and progressive files (colour or grey) into
// packed opaque 0xFFRRGGBB pixels, and writing baseline colour files (alpha dropped). A damaged
// file is refused, never decoded into a partly grey picture: every warning the decoder raises
// about the data counts as an error.

#include <string>

#include "DrawingPixelView.h"

class DrawingJpegFile {
 public:
  // True when the bytes start as a JPEG file does (FF D8 FF).
  static bool looksLikeJpeg(const std::string& bytes);
  // Throws DrawingImageError naming `name` and the reason.
  static DrawingImagePixels decode(const std::string& bytes, const std::string& name);
  // Creates or replaces `filename` at `quality` (1 to 100; colour at full resolution from 90,
  // halved both ways below); true when the whole file was written and closed. False, and no
  // file, for a view without pixels, one beyond JPEG's 65,500 pixels a side, or a quality
  // outside 1 to 100.
  static bool save(const DrawingPixelReadView& frame, const std::string& filename, int quality);
};
