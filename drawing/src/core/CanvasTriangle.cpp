// A canvas triangle's corners, their bounds-checked access, and how it prints.

#include "CanvasTriangle.h"

#include <cstdio>
#include <cstdlib>

CanvasTriangle::CanvasTriangle() = default;

CanvasTriangle::CanvasTriangle(const CanvasPoint& v0, const CanvasPoint& v1, const CanvasPoint& v2)
    : vertices{v0, v1, v2} {}

CanvasPoint& CanvasTriangle::v0() {
  return vertices[0];
}

CanvasPoint& CanvasTriangle::v1() {
  return vertices[1];
}

CanvasPoint& CanvasTriangle::v2() {
  return vertices[2];
}

// An index past the third vertex would read or write outside the triangle: in every build it
// stops the program with a message instead.
void CanvasTriangle::checkIndex(size_t i) {
  if (i >= 3) {
    std::fprintf(stderr, "CanvasTriangle: index %zu, but a triangle has vertices 0, 1 and 2\n", i);
    std::abort();
  }
}

CanvasPoint& CanvasTriangle::operator[](size_t i) {
  checkIndex(i);
  return vertices[i];
}

CanvasPoint CanvasTriangle::operator[](size_t i) const {
  checkIndex(i);
  return vertices[i];
}

std::ostream& operator<<(std::ostream& os, const CanvasTriangle& triangle) {
  return os << triangle[0] << triangle[1] << triangle[2];
}
