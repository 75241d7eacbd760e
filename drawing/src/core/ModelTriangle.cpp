// A model triangle's constructors, and how it prints.

#include "ModelTriangle.h"

#include <utility>

// Both constructors set every member in declaration order, from its initialiser in the class
// unless given here: they differ only in the vertices and the colour.
ModelTriangle::ModelTriangle() = default;

ModelTriangle::ModelTriangle(const glm::vec3& v0, const glm::vec3& v1, const glm::vec3& v2,
                             Colour trigColour)
    : vertices{v0, v1, v2}, colour(std::move(trigColour)) {}

std::ostream& operator<<(std::ostream& os, const ModelTriangle& triangle) {
  for (const glm::vec3& vertex : triangle.vertices) {
    os << "(" << vertex.x << ", " << vertex.y << ", " << vertex.z << ")\n";
  }
  return os;
}
