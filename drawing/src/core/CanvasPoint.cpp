// A canvas point's constructors and how it prints.

#include "CanvasPoint.h"

// Only the default point has factor 0; a point given a position but no factor gets 1. The texture
// point starts at (-1, -1), outside the 0–1 picture.
CanvasPoint::CanvasPoint() : x(0), y(0), depth(0), factor(0), texturePoint(-1, -1) {}

CanvasPoint::CanvasPoint(float xPos, float yPos)
    : x(xPos), y(yPos), depth(0), factor(1), texturePoint(-1, -1) {}

CanvasPoint::CanvasPoint(float xPos, float yPos, float pointDepth)
    : x(xPos), y(yPos), depth(pointDepth), factor(1), texturePoint(-1, -1) {}

CanvasPoint::CanvasPoint(float xPos, float yPos, float pointDepth, float pointFactor)
    : x(xPos), y(yPos), depth(pointDepth), factor(pointFactor), texturePoint(-1, -1) {}

// Leaves the texture point out: CanvasPoint(1, 2) prints "(1, 2, 0) 1".
std::ostream& operator<<(std::ostream& os, const CanvasPoint& point) {
  return os << "(" << point.x << ", " << point.y << ", " << point.depth << ") " << point.factor;
}
