// Building a model's triangles from its mesh and materials.

#include "DrawingModelTriangles.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "Colour.h"
#include "DrawingHugePages.h"

void DrawingModelTriangles::build(DrawingModelContents& model) {
  std::vector<Colour> colours;
  colours.reserve(model.materials.size());
  for (const DrawingModelContents::Material& material : model.materials) {
    // Kd is 0-1; values outside it are clamped before scaling to the Colour's 0-255.
    const auto channel = [](float value) {
      return static_cast<int32_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
    };
    colours.emplace_back(material.name, channel(material.diffuse.x), channel(material.diffuse.y),
                         channel(material.diffuse.z));
  }
  const Colour plain(255, 255, 255);
  const size_t count = model.materialOf.size();
  DrawingHugePages::reserveExactly(model.triangles, count);
  DrawingHugePages::reserveExactly(model.textureOf, count);
  const auto texturePoint = [&model](int32_t index) {
    return index < 0 ? TexturePoint() : model.texturePoints[static_cast<size_t>(index)];
  };
  // Without a material, a triangle of a file with vertex colours takes its corners' mean.
  const auto cornerColours = [&model](const DrawingModelContents::Corner* corner) {
    glm::vec3 sum(0.0f);
    for (size_t i = 0; i < 3; ++i) {
      sum += glm::clamp(model.vertexColours[static_cast<size_t>(corner[i].position)], 0.0f, 1.0f);
    }
    const glm::vec3 mean = sum / 3.0f * 255.0f;
    return Colour(static_cast<int32_t>(std::lround(mean.x)),
                  static_cast<int32_t>(std::lround(mean.y)),
                  static_cast<int32_t>(std::lround(mean.z)));
  };
  for (size_t t = 0; t < count; ++t) {
    const DrawingModelContents::Corner* corner = &model.corners[3 * t];
    const int32_t material = model.materialOf[t];
    // One copy of the colour, moved on into the triangle.
    Colour colour = material >= 0                  ? colours[static_cast<size_t>(material)]
                    : !model.vertexColours.empty() ? cornerColours(corner)
                                                   : plain;
    ModelTriangle& triangle = model.triangles.emplace_back(
        model.positions[static_cast<size_t>(corner[0].position)],
        model.positions[static_cast<size_t>(corner[1].position)],
        model.positions[static_cast<size_t>(corner[2].position)], std::move(colour));
    triangle.texturePoints = {texturePoint(corner[0].texturePoint),
                              texturePoint(corner[1].texturePoint),
                              texturePoint(corner[2].texturePoint)};
    if (material < 0) {
      model.textureOf.emplace_back();
    } else {
      model.textureOf.push_back(model.materials[static_cast<size_t>(material)].texture);
    }
  }
}
