// libFuzzer target over the image readers (8-bit pictures, and PFM and Radiance HDR light): any
// bytes either decode to a frame of the size the header announced or are refused with
// DrawingImageError; nothing else may happen (a crash, a
// sanitizer report, another exception, a hang, an allocation beyond the limit).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "DrawingImageError.h"
#include "DrawingImageFile.h"
#include "DrawingLightFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    const DrawingImagePixels image = DrawingImageFile::decode(bytes, "input");
    if (image.pixels.size() != image.width * image.height || image.pixels.empty()) std::abort();
  } catch (const DrawingImageError&) {
    // refused, as bad input should be
  }
  try {
    const DrawingLightFrame light = DrawingLightFrame::decode(bytes, "input");
    if (light.width() == 0 || light.height() == 0 ||
        light.samples(light.width() - 1, light.height() - 1) != 1) {
      std::abort();
    }
  } catch (const DrawingImageError&) {
  }
  return 0;
}
