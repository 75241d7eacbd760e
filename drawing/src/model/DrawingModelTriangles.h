#pragma once

// The last step of loading a model: its triangles as ModelTriangles (positions, the material's
// diffuse colour or white, texture points) and each one's texture, from the mesh.

#include "DrawingModelContents.h"

class DrawingModelTriangles {
 public:
  static void build(DrawingModelContents& model);
};
