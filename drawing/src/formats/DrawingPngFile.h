#pragma once

// PNG files: writing 8-bit RGB through DrawingPngEncoder (alpha dropped), and reading 8 and 16-bit
// grey, RGB, RGBA and palette files (with their transparency) through libspng, after checking
// every chunk's checksum through the end chunk.

#include <string>

#include "DrawingPixelView.h"

class DrawingPngFile {
 public:
  // Creates or replaces `filename`; true when the whole file was written and closed.
  static bool save(const DrawingPixelReadView& frame, const std::string& filename);
  // Throws DrawingImageError naming `name` and the reason.
  static DrawingImagePixels decode(const std::string& bytes, const std::string& name);
};
