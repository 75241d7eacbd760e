/*
 * Turns a model's index lists into finished triangles. Materials become Colours first, then a
 * single pass resolves three corners per triangle through positions and texture points. The
 * triangle and its texture name are appended together, so model.triangles and model.textureOf grow
 * in step with materialOf.
 */
#include "DrawingModelTriangles.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Colour.h"
#include "DrawingHugePages.h"

void DrawingModelTriangles::build(DrawingModelContents& model) {
  std::vector<Colour> colours;
  colours.reserve(model.materials.size());
  for (const DrawingModelContents::Material& material : model.materials) {
    // Kd is 0-1; values outside it are clamped before scaling to the Colour's 0-255.
    const auto channel = [](float value) {
      // Rounds to nearest: 0.5 gives 127.5 and so 128.
      return static_cast<int32_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
    };
    colours.emplace_back(material.name, channel(material.diffuse.x), channel(material.diffuse.y),
                         channel(material.diffuse.z));
  }
  const Colour plain(255, 255, 255);
  const std::string none;
  const size_t count = model.materialOf.size();
  DrawingHugePages::reserve(model.triangles, count);
  DrawingHugePages::reserve(model.textureOf, count);
  const auto texturePoint = [&model](int32_t index) {
    // A negative index means the corner has no texture point, and (0, 0) stands in.
    return index < 0 ? TexturePoint() : model.texturePoints[static_cast<size_t>(index)];
  };
  for (size_t t = 0; t < count; ++t) {
    // Indices are not checked here: corners must hold three entries per triangle, so t = 2 reads
    // corners 6, 7 and 8.
    const DrawingModelContents::Corner* corner = &model.corners[3 * t];
    const int32_t material = model.materialOf[t];
    ModelTriangle& triangle =
        model.triangles.emplace_back(model.positions[static_cast<size_t>(corner[0].position)],
                                     model.positions[static_cast<size_t>(corner[1].position)],
                                     model.positions[static_cast<size_t>(corner[2].position)],
                                     material < 0 ? plain : colours[static_cast<size_t>(material)]);
    triangle.texturePoints = {texturePoint(corner[0].texturePoint),
                              texturePoint(corner[1].texturePoint),
                              texturePoint(corner[2].texturePoint)};
    // Pushed even without a material, as an empty name, so that entry t still belongs to triangle
    // t.
    model.textureOf.push_back(
        material < 0 ? none : model.materials[static_cast<size_t>(material)].texture);
  }
}
