#pragma once

// A point on the two-dimensional canvas: position, depth, a scalar factor carried with the
// point, and the texture point it maps to ((-1, -1) until the caller assigns one). A plain,
// trivially copyable value; its text form is "(x, y, depth) factor".

#include <ostream>

#include "TexturePoint.h"

class CanvasPoint {
 public:
  float x;
  float y;
  float depth;
  float factor;
  TexturePoint texturePoint;

  CanvasPoint();                                          // (0, 0, 0), factor 0
  CanvasPoint(float xPos, float yPos);                    // depth 0, factor 1
  CanvasPoint(float xPos, float yPos, float pointDepth);  // factor 1
  CanvasPoint(float xPos, float yPos, float pointDepth, float pointFactor);
};

// Writes "(" x ", " y ", " depth ") " factor; the texture point is not written. No flush.
std::ostream& operator<<(std::ostream& os, const CanvasPoint& point);
