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

namespace {

// What a material gives each of its triangles, worked out once: the Colour's channels and name,
// and the texture's name.
struct Shade {
  int32_t red;
  int32_t green;
  int32_t blue;
  const std::string* name;
  const std::string* texture;
};

}  // namespace

void DrawingModelTriangles::build(DrawingModelContents& model) {
  // Kd is 0-1; values outside it are clamped before scaling to the Colour's 0-255.
  const auto channel = [](float value) {
    return static_cast<int32_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
  };
  // shades[0] is for triangles without a material: white, unnamed, untextured.
  const std::string none;
  std::vector<Shade> shades{{255, 255, 255, &none, &none}};
  for (const DrawingModelContents::Material& material : model.materials) {
    shades.push_back({channel(material.diffuse.x), channel(material.diffuse.y),
                      channel(material.diffuse.z), &material.name, &material.texture});
  }
  const size_t count = model.materialOf.size();
  DrawingHugePages::reserve(model.triangles, count);
  DrawingHugePages::reserve(model.textureOf, count);
  // The lists read as plain pointers: the names written into each triangle are characters, which
  // may alias anything, and would otherwise make every list's start be read again a triangle.
  const glm::vec3* const positions = model.positions.data();
  const glm::vec3* const vertexColours =
      model.vertexColours.empty() ? nullptr : model.vertexColours.data();
  const TexturePoint* const texturePoints = model.texturePoints.data();
  const DrawingModelContents::Corner* corner = model.corners.data();
  const int32_t* const materialOf = model.materialOf.data();
  const Shade* const shadeOf = shades.data() + 1;  // by material index, -1 for none
  std::vector<ModelTriangle>& triangles = model.triangles;
  std::vector<std::string>& textureOf = model.textureOf;
  const auto texturePoint = [texturePoints](int32_t index) {
    return index < 0 ? TexturePoint() : texturePoints[static_cast<size_t>(index)];
  };
  // A block at a time, its pages faulted in just before it is written: a block of triangles and
  // their texture names, under a megabyte, stays in the cache in between.
  constexpr size_t kBlock = 4096;
  for (size_t first = 0; first < count; first += kBlock) {
    const size_t last = std::min(count, first + kBlock);
    DrawingHugePages::populate(triangles, first, last - first);
    DrawingHugePages::populate(textureOf, first, last - first);
    for (size_t t = first; t < last; ++t, corner += 3) {
      const int32_t material = materialOf[t];
      const Shade& shade = shadeOf[material];
      Colour colour(shade.red, shade.green, shade.blue);
      // Without a material, a triangle of a file with vertex colours takes its corners' mean.
      if (material < 0 && vertexColours != nullptr) {
        glm::vec3 sum(0.0f);
        for (size_t i = 0; i < 3; ++i) {
          sum += glm::clamp(vertexColours[static_cast<size_t>(corner[i].position)], 0.0f, 1.0f);
        }
        const glm::vec3 mean = sum / 3.0f * 255.0f;
        colour.red = static_cast<int32_t>(std::lround(mean.x));
        colour.green = static_cast<int32_t>(std::lround(mean.y));
        colour.blue = static_cast<int32_t>(std::lround(mean.z));
      }
      ModelTriangle& triangle = triangles.emplace_back(
          positions[static_cast<size_t>(corner[0].position)],
          positions[static_cast<size_t>(corner[1].position)],
          positions[static_cast<size_t>(corner[2].position)], std::move(colour));
      // The name is copied once, into the triangle itself; an unnamed colour copies nothing.
      if (!shade.name->empty()) triangle.colour.name = *shade.name;
      triangle.texturePoints = {texturePoint(corner[0].texturePoint),
                                texturePoint(corner[1].texturePoint),
                                texturePoint(corner[2].texturePoint)};
      if (shade.texture->empty()) {
        textureOf.emplace_back();
      } else {
        textureOf.push_back(*shade.texture);
      }
    }
  }
}
