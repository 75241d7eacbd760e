// Loading a model: the OBJ reader, its materials, and the triangles built from them.

#include "DrawingModel.h"

#include <thread>

#include "DrawingFileText.h"
#include "DrawingModelTriangles.h"
#include "DrawingObjGeometry.h"
#include "DrawingObjLaterPart.h"
#include "DrawingObjLines.h"
#include "DrawingObjReader.h"
#include "DrawingPolygonTriangulator.h"

namespace {

// Files smaller than this are read on one thread whatever the options say: a thread's start
// costs more than it saves.
constexpr size_t kParallelFrom = size_t{4} << 20;

}  // namespace

DrawingModel DrawingModel::load(const std::string& objPath) {
  return load(objPath, Options());
}

DrawingModel DrawingModel::load(const std::string& objPath, const Options& options) {
  const DrawingFileText file(objPath, "", 0);
  return read(file.view(), objPath, options, nullptr);
}

DrawingModel DrawingModel::loadText(const std::string& objText, const std::string& objPath,
                                    const FileSource& files) {
  return loadText(objText, objPath, files, Options());
}

DrawingModel DrawingModel::loadText(const std::string& objText, const std::string& objPath,
                                    const FileSource& files, const Options& options) {
  const DrawingFileText file(objText, objPath, "", 0);
  return read(file.view(), objPath, options, &files);
}

DrawingModel DrawingModel::read(std::string_view text, const std::string& objPath,
                                const Options& options, const FileSource* files) {
  DrawingModel model;
  // Room for all the triangles, and for the values of the part read here (half the text when a
  // later part is read on a thread of its own).
  const size_t firstPart =
      options.threads > 1 && text.size() >= kParallelFrom ? text.size() / 2 : text.size();
  DrawingObjGeometry::Lists{model.positions, model.texturePoints, model.normals, model.corners,
                            model.materialOf}
      .reserveFor(text.size(), firstPart);
  DrawingObjReader reader(objPath, model, options.strict, files);
  const char* const begin = text.data();
  const char* const end = begin + text.size();

  if (firstPart < text.size()) {
    // Two parts, split after a newline near the middle; the second is read on a thread of its
    // own while this one reads the first.
    const char* split = DrawingObjLines::lineEndFrom(begin + firstPart, end);
    split = split < end ? split + 1 : end;
    DrawingObjLaterPart later;
    std::thread laterReader([&later, &objPath, split, end] { later.read(objPath, split, end); });
    size_t lines = 0;
    try {
      lines = reader.read(begin, split, 1);
    } catch (...) {
      laterReader.join();
      throw;
    }
    laterReader.join();
    if (!later.joinTo(reader, lines)) reader.read(split, end, lines + 1);
  } else {
    reader.read(begin, end, 1);
  }

  for (const auto& [first, corners] : reader.polygons) {
    DrawingPolygonTriangulator::triangulate(model, first, corners);
  }
  // Positions after the last coloured one are white.
  if (!model.vertexColours.empty())
    model.vertexColours.resize(model.positions.size(), glm::vec3(1));

  // Group ranges: each runs to the next one's start; triangles before the first group belong to
  // a nameless one.
  const size_t triangleCount = model.materialOf.size();
  if (triangleCount > 0 && (model.groups.empty() || model.groups.front().firstTriangle > 0)) {
    model.groups.insert(model.groups.begin(), Group{"", 0, 0});
  }
  for (size_t g = 0; g < model.groups.size(); ++g) {
    const size_t next =
        g + 1 < model.groups.size() ? model.groups[g + 1].firstTriangle : triangleCount;
    model.groups[g].triangleCount = next - model.groups[g].firstTriangle;
  }
  if (options.triangles) DrawingModelTriangles::build(model);
  return model;
}
