// How a model triangle prints (its constructors are inline in the header).

#include "ModelTriangle.h"

std::ostream& operator<<(std::ostream& os, const ModelTriangle& triangle) {
  for (const glm::vec3& vertex : triangle.vertices) {
    os << "(" << vertex.x << ", " << vertex.y << ", " << vertex.z << ")\n";
  }
  return os;
}
