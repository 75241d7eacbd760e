#pragma once

// Faces of more than three corners are split into a fan from their first corner as they are
// read, right for a convex face; a concave one is split again here by ear clipping (in the plane
// the face mostly lies in), which gives as many triangles, so every range over triangles stays
// as it was. A face that revisits corners to reach a hole (a keyhole: the outer loop, a bridge,
// the hole's loop the other way, back over the bridge) is covered without its hole.

#include <cstddef>

#include "DrawingModelContents.h"

class DrawingPolygonTriangulator {
 public:
  // The face whose fan is the `count` − 2 triangles from `firstTriangle` of the model's corners.
  static void triangulate(DrawingModelContents& model, size_t firstTriangle, size_t count);
};
