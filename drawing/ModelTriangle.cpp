/*
 * Builds a triangle either zeroed or from three vertices and a colour, and prints its vertices;
 * both constructors initialise the members in declaration order, so a plain number added to the
 * class needs an entry in each.
 */
#include "ModelTriangle.h"

#include <utility>

// Every glm::vec3 is zeroed explicitly: GLM's default constructor may leave it undefined.
ModelTriangle::ModelTriangle()
    : vertices{glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(0.0f)},
      extraVectors{glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(0.0f)},
      texturePoints{},
      extraInteger(0),
      colour(),
      extraVector(0.0f),
      extraWord1(0),
      extraWord2(0),
      extraByte1(false),
      extraValue1(0),
      extraValue2(0),
      extraByte2(false) {}

// Texture points keep their defaults here; a caller with a textured triangle assigns them
// afterwards.
ModelTriangle::ModelTriangle(const glm::vec3& v0, const glm::vec3& v1, const glm::vec3& v2,
                             Colour trigColour)
    : vertices{v0, v1, v2},
      extraVectors{glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(0.0f)},
      texturePoints{},
      extraInteger(0),
      colour(std::move(trigColour)),
      extraVector(0.0f),
      extraWord1(0),
      extraWord2(0),
      extraByte1(false),
      extraValue1(0),
      extraValue2(0),
      extraByte2(false) {}

std::ostream& operator<<(std::ostream& os, const ModelTriangle& triangle) {
  // Triangles that differ only in colour or texture points print alike.
  for (const glm::vec3& vertex : triangle.vertices) {
    os << "(" << vertex.x << ", " << vertex.y << ", " << vertex.z << ")\n";
  }
  return os;
}
