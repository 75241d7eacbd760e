#pragma once

// A triangle on the canvas: three canvas points, vertex 0 first, reachable by position. A plain,
// trivially copyable value; its text form is the three points' text forms back to back.

#include <array>
#include <cstddef>
#include <ostream>

#include "CanvasPoint.h"

class CanvasTriangle {
 public:
  std::array<CanvasPoint, 3> vertices;

  CanvasTriangle();
  CanvasTriangle(const CanvasPoint& v0, const CanvasPoint& v1, const CanvasPoint& v2);

  CanvasPoint& v0();
  CanvasPoint& v1();
  CanvasPoint& v2();
  // Index 0 to 2; a larger index stops the program with a message (in every build).
  CanvasPoint& operator[](size_t i);
  // A copy of the vertex: changing it leaves the triangle as it is.
  CanvasPoint operator[](size_t i) const;

 private:
  static void checkIndex(size_t i);
};

// Writes the three vertices' text forms with nothing between or after them. No flush.
std::ostream& operator<<(std::ostream& os, const CanvasTriangle& triangle);
