// libFuzzer target over the image readers: any bytes either decode to a frame of the size the
// header announced or are refused with DrawingImageError; nothing else may happen (a crash, a
// sanitizer report, another exception, a hang, an allocation beyond the limit).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "DrawingImageError.h"
#include "DrawingImageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    const DrawingImageFile::Pixels image = DrawingImageFile::decode(bytes, "input");
    if (image.pixels.size() != image.width * image.height || image.pixels.empty()) std::abort();
  } catch (const DrawingImageError&) {
    // refused, as bad input should be
  }
  return 0;
}
