/*
 * Gives access to a triangle's three corners by name or by index; the non-const accessors return
 * references into one array, so a write through v1() shows in [1].
 */
#include "CanvasTriangle.h"

#include <cassert>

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

CanvasPoint& CanvasTriangle::operator[](size_t i) {
  assert(i < 3 && "a triangle has vertices 0, 1 and 2");
  return vertices[i];
}

// Returns a copy, so changing the result leaves the triangle as it was.
CanvasPoint CanvasTriangle::operator[](size_t i) const {
  assert(i < 3 && "a triangle has vertices 0, 1 and 2");
  return vertices[i];
}

std::ostream& operator<<(std::ostream& os, const CanvasTriangle& triangle) {
  return os << triangle[0] << triangle[1] << triangle[2];
}
