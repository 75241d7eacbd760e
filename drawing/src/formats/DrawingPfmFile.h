#pragma once

// Portable float map (PFM) files: linear RGB at 32-bit floating point, rows stored from the
// bottom up. Written as colour ("PF") little-endian with scale -1; read in colour or greyscale
// ("Pf", given as equal red, green and blue) in either byte order. Every float value, infinities
// and NaNs included, survives a round trip exactly.

#include <string>

#include "DrawingPixelView.h"

class DrawingPfmFile {
 public:
  // Creates or replaces `filename`; true when the whole file was written and closed (false, and
  // no file, without pixels).
  static bool save(const DrawingLightView& light, const std::string& filename);
  // Throws DrawingImageError naming `name` and the reason.
  static DrawingLightPixels decode(const std::string& bytes, const std::string& name);
  static bool looksLikePfm(const std::string& bytes);
};
