#pragma once

// Radiance HDR (RGBE) files: linear RGB kept as an 8-bit mantissa per channel and an exponent
// shared by the pixel, the format of most environment maps. Written with run-length encoded
// rows (flat rows where the width rules that out), top row first; read flat or run-length
// encoded, top-down or bottom-up, with EXPOSURE lines applied. A value read from an RGBE file
// and saved again is the same value: a round trip through the library is exact.

#include <string>

#include "DrawingPixelView.h"

class DrawingHdrFile {
 public:
  // Negative and NaN values are written as 0, values above 1e38 as 1e38. Creates or replaces
  // `filename`; true when the whole file was written and closed (false, and no file, without
  // pixels).
  static bool save(const DrawingLightView& light, const std::string& filename);
  // Throws DrawingImageError naming `name` and the reason.
  static DrawingLightPixels decode(const std::string& bytes, const std::string& name);
  static bool looksLikeHdr(const std::string& bytes);

  // One pixel to and from RGBE: a byte each of red, green and blue mantissa and a shared
  // exponent (value = mantissa × 2^(exponent − 136); exponent 0 is black).
  static void toRgbe(const float* rgb, unsigned char* rgbe);
  static void fromRgbe(const unsigned char* rgbe, float* rgb);

 private:
  static bool saveOrThrow(const DrawingLightView& light, const std::string& filename);
};
