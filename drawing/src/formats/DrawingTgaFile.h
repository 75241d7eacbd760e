#pragma once

// Reading Truevision TGA files, the texture format many models ship with: uncompressed and
// run-length encoded; true colour (15, 16, 24 or 32 bits, with or without an unused colour map),
// grey (8 bits, or 16: grey and alpha) and colour-mapped (8 or 16-bit indices into a map of 15 to
// 32-bit colours); rows from the bottom or the top, and from the left or the right. Pixels come
// as packed 0xAARRGGBB: with the file's alpha where its header gives the alpha bits, opaque
// otherwise; 5-bit channels widened by rounding.

#include <string>

#include "DrawingPixelView.h"

class DrawingTgaFile {
 public:
  // True when the first 18 bytes are a plausible TGA header (the format has no signature).
  static bool looksLikeTga(const std::string& bytes);
  // Throws DrawingImageError naming `name` and the reason.
  static DrawingImagePixels decode(const std::string& bytes, const std::string& name);
};
