// libFuzzer target over the model loader: the input is loaded from memory as an OBJ text and,
// beside it, as the MTL file "fuzz.mtl" (so "mtllib fuzz.mtl" in the input exercises the
// material reader too); every other file it names is missing. Any input either loads or is
// refused with DrawingModelError; nothing else may happen.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "DrawingModel.h"
#include "DrawingModelError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (const bool strict : {false, true}) {
    DrawingModel::Options options;
    options.strict = strict;
    try {
      const DrawingModel model = DrawingModel::loadText(
          bytes, "fuzz.obj",
          [&bytes](const std::string& path) -> std::optional<std::string> {
            if (path == "fuzz.mtl") return bytes;
            return std::nullopt;
          },
          options);
      if (model.textureOf.size() != model.triangles.size() ||
          model.corners.size() != 3 * model.materialOf.size()) {
        std::abort();
      }
    } catch (const DrawingModelError&) {
      // refused, as bad input should be
    }
  }
  return 0;
}
