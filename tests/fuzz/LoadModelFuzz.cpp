// libFuzzer target over the model loader: the input is written as an OBJ file and, beside it, as
// the MTL file "fuzz.mtl" (so "mtllib fuzz.mtl" in the input exercises the material reader too).
// Any input either loads or is refused with DrawingModelError; nothing else may happen.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "DrawingModel.h"
#include "DrawingModelError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("drawing-fuzz-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::ofstream(folder / "fuzz.obj", std::ios::binary) << bytes;
  std::ofstream(folder / "fuzz.mtl", std::ios::binary) << bytes;
  try {
    const DrawingModel model = DrawingModel::load((folder / "fuzz.obj").string());
    if (model.textureOf.size() != model.triangles.size()) std::abort();
  } catch (const DrawingModelError&) {
    // refused, as bad input should be
  }
  return 0;
}
