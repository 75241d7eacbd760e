#pragma once

// The image files: the one place that knows every format. Writes 8-bit views as PPM, BMP, PNG or
// PFM and views of light as PFM or Radiance HDR; reads Netpbm, PNG, BMP, JPEG or TGA into packed
// 0xAARRGGBB pixels and PFM or HDR into linear light, each told apart by content. Writers never
// print or throw: false when anything failed, out of memory included, with the reason and its
// code in DrawingError::lastFailure(); readers throw DrawingImageError.

#include <string>

#include "DrawingPixelView.h"

class DrawingImageFile {
 public:
  // Each writes `filename`, creating or replacing it; true when the whole file was written and
  // closed. PPM and PNG drop alpha; BMP keeps it. A view without pixels is written by none of
  // them: false, and no file, as the readers refuse such an image.
  static bool savePPM(const DrawingPixelReadView& frame, const std::string& filename);
  static bool saveBMP(const DrawingPixelReadView& frame, const std::string& filename);
  static bool savePNG(const DrawingPixelReadView& frame, const std::string& filename);
  // JPEG at `quality` (1 to 100; colour at full resolution from 90, halved both ways below),
  // alpha dropped: lossy, for pictures to share rather than to compare. False, and no file, for a
  // quality outside 1 to 100 or a side beyond 65,500 pixels.
  static bool saveJPEG(const DrawingPixelReadView& frame, const std::string& filename,
                       int quality = 90);
  // Picks the format by the file's extension, in any case: .ppm, .bmp, .png, .jpg or .jpeg (at
  // quality 90), or .pfm (floating point, the pixels' linear light through the exact inverse
  // sRGB curve). Any other extension writes nothing and returns false.
  static bool save(const DrawingPixelReadView& frame, const std::string& filename);
  // Linear light as PFM or Radiance HDR.
  static bool savePFM(const DrawingLightView& light, const std::string& filename);
  static bool saveHDR(const DrawingLightView& light, const std::string& filename);
  // The text after the file name's last dot, in lower case; empty when it has none.
  static std::string extensionOf(const std::string& filename);

  // Any of Netpbm (PBM, PGM, PPM, PAM), PNG, BMP, JPEG or TGA, told apart by the file's content. At
  // most 2,147,483,647 pixels; the file must hold the raster its header announces before anything
  // of that size is allocated.
  static DrawingImagePixels read(const std::string& filename);
  // The same over bytes in memory; `name` stands for the file in error messages.
  static DrawingImagePixels decode(const std::string& bytes, const std::string& name);
  // PFM or Radiance HDR, told apart by content.
  static DrawingLightPixels readLight(const std::string& filename);
  static DrawingLightPixels decodeLight(const std::string& bytes, const std::string& name);
};
