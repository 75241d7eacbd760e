#pragma once

// Portable float map (PFM) files: linear RGB at 32-bit floating point, rows stored from the
// bottom up. Written as colour ("PF") little-endian with scale -1; read in colour or greyscale
// ("Pf", given as equal red, green and blue) in either byte order. Every float value, infinities
// and NaNs included, survives a round trip exactly.

#include <cstddef>
#include <string>
#include <vector>

class DrawingPfmFile {
 public:
  // `rgb` holds width × height × 3 floats, rows from the top. Creates or replaces `filename`;
  // true when the whole file was written and closed (false, and no file, without pixels).
  static bool save(const float* rgb, size_t width, size_t height, const std::string& filename);
  // Three floats a pixel, rows from the top; throws DrawingImageError naming `name` and the
  // reason.
  static std::vector<float> decode(const std::string& bytes, const std::string& name, size_t& width,
                                   size_t& height);
  static bool looksLikePfm(const std::string& bytes);
};
