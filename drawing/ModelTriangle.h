#pragma once

// One triangle of a three-dimensional model: three vertex positions, a texture point per vertex,
// its Colour, and further members that the library only initialises (to zero) for the caller's
// own use. A plain value; its text form is the three vertices, one "(x, y, z)" line each.

#include <array>
#include <cstdint>
#include <ostream>

#include <glm/vec3.hpp>

#include "Colour.h"
#include "TexturePoint.h"

class ModelTriangle {
 public:
  std::array<glm::vec3, 3> vertices;
  std::array<glm::vec3, 3> extraVectors;
  std::array<TexturePoint, 3> texturePoints;
  int32_t extraInteger;
  Colour colour;
  glm::vec3 extraVector;
  uint64_t extraWord1;
  uint64_t extraWord2;
  bool extraByte1;
  int32_t extraValue1;
  int32_t extraValue2;
  bool extraByte2;

  ModelTriangle();
  // Copies the vertices and moves the colour in: a named Colour passed in stays unchanged.
  ModelTriangle(const glm::vec3& v0, const glm::vec3& v1, const glm::vec3& v2, Colour trigColour);
};

// Writes "(x, y, z)\n" for each vertex under the stream's own float format. No flush.
std::ostream& operator<<(std::ostream& os, const ModelTriangle& triangle);
