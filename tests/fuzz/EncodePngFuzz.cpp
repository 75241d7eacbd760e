// libFuzzer target over the PNG encoder: the input's first two bytes give a frame's size (1 to
// 64 each way), the rest its pixels (repeated to fill it). Both paths must give the same bytes,
// and the library's reader (libspng) must read them back to the exact pixels, alpha dropped.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "DrawingImageFile.h"
#include "DrawingPngEncoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const size_t width = 1 + size_t{data[0]} % 64, height = 1 + size_t{data[1]} % 64;
  std::vector<uint32_t> pixels(width * height);
  const size_t available = size - 2;
  for (size_t i = 0; i < pixels.size(); ++i) {
    uint32_t pixel = 0;
    for (size_t b = 0; b < 4; ++b) pixel = pixel << 8 | data[2 + (4 * i + b) % available];
    pixels[i] = pixel;
  }
  const auto fastest = DrawingPngEncoder::encode({width, height, width, pixels.data()});
  const auto portable = DrawingPngEncoder::encode({width, height, width, pixels.data()}, 1,
                                                  DrawingPngEncoder::Path::Portable);
  const auto threaded = DrawingPngEncoder::encode({width, height, width, pixels.data()}, 2);
  if (fastest != portable) std::abort();
  for (const auto* png : {&fastest, &threaded}) {
    const DrawingImagePixels image =
        DrawingImageFile::decode(std::string(png->begin(), png->end()), "encoded");
    if (image.width != width || image.height != height) std::abort();
    for (size_t i = 0; i < pixels.size(); ++i) {
      if (image.pixels[i] != (pixels[i] | 0xFF000000u)) std::abort();
    }
  }
  return 0;
}
