#pragma once

// Reading JPEG files (baseline and progressive; colour or grey) through libjpeg-turbo into packed
// opaque 0xFFRRGGBB pixels. A damaged file is refused, never decoded into a partly grey picture:
// every warning the decoder raises about the data counts as an error.

#include <string>

#include "DrawingPixelView.h"

class DrawingJpegFile {
 public:
  // True when the bytes start as a JPEG file does (FF D8 FF).
  static bool looksLikeJpeg(const std::string& bytes);
  // Throws DrawingImageError naming `name` and the reason.
  static DrawingImagePixels decode(const std::string& bytes, const std::string& name);
};
