// libFuzzer target over the image readers (8-bit pictures, PFM and Radiance HDR light, and light
// films): any bytes either decode to a frame of the size the header announced (a film's pixels
// written again to the very bytes they were read from) or are refused with DrawingImageError;
// nothing else may happen (a crash, a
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
  try {
    const DrawingLightFrame film = DrawingLightFrame::decodeFilm(bytes, "input");
    const size_t pixelBytes = film.width() * film.height() * 36;
    const std::string again = film.encodeFilm();
    if (pixelBytes == 0 || bytes.size() < pixelBytes || again.size() < pixelBytes ||
        again.compare(again.size() - pixelBytes, pixelBytes, bytes, bytes.size() - pixelBytes,
                      pixelBytes) != 0) {
      std::abort();
    }
  } catch (const DrawingImageError&) {
  }
  return 0;
}
