#pragma once

// One triangle of a three-dimensional model: three vertex positions, a texture point per vertex,
// its Colour, and further members that the library only initialises (to zero) for the caller's
// own use. A plain value; its text form is the three vertices, one "(x, y, z)" line each.

#include <array>
#include <cstdint>
#include <ostream>
#include <utility>

#include <glm/vec3.hpp>

#include "Colour.h"
#include "TexturePoint.h"

class ModelTriangle {
 public:
  // Every glm::vec3 is zeroed explicitly: GLM's default constructor may leave it undefined.
  std::array<glm::vec3, 3> vertices{glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(0.0f)};
  std::array<glm::vec3, 3> extraVectors{glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(0.0f)};
  std::array<TexturePoint, 3> texturePoints{};
  int32_t extraInteger = 0;
  Colour colour;
  glm::vec3 extraVector{0.0f};
  uint64_t extraWord1 = 0;
  uint64_t extraWord2 = 0;
  bool extraByte1 = false;
  int32_t extraValue1 = 0;
  int32_t extraValue2 = 0;
  bool extraByte2 = false;

  // Both constructors set every member in declaration order, from its initialiser above unless
  // given here: they differ only in the vertices and the colour. Inline, as a model's loader
  // builds a million of them at a time.
  ModelTriangle() = default;
  // Copies the vertices and moves the colour in: a named Colour passed in stays unchanged.
  ModelTriangle(const glm::vec3& v0, const glm::vec3& v1, const glm::vec3& v2, Colour trigColour)
      : vertices{v0, v1, v2}, colour(std::move(trigColour)) {}
};

// Writes "(x, y, z)\n" for each vertex under the stream's own float format. No flush.
std::ostream& operator<<(std::ostream& os, const ModelTriangle& triangle);
