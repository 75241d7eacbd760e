#pragma once

// The depth-tested triangle fill that the triangles and raster examples share.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "CanvasPoint.h"
#include "CanvasTriangle.h"
#include "DrawingWindow.h"

// Twice the signed area of the triangle (a, b, (x, y)): which side of a->b the point lies on.
inline float edge(const CanvasPoint& a, const CanvasPoint& b, float x, float y) {
  return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

// Fills every pixel whose centre lies inside the triangle and is nearer than what the depth
// buffer (one float per pixel, row by row) holds; depth grows towards the viewer. The colour of a
// pixel comes from `shade`, given the pixel's barycentric weights.
template <typename Shade>
void fillTriangle(DrawingWindow& window, std::vector<float>& depthBuffer,
                  const CanvasTriangle& triangle, Shade shade) {
  const CanvasPoint a = triangle[0], b = triangle[1], c = triangle[2];
  const float area = edge(a, b, c.x, c.y);
  if (area == 0) return;
  const int width = static_cast<int>(window.width), height = static_cast<int>(window.height);
  const int left = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
  const int right = std::min(width - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
  const int top = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
  const int bottom = std::min(height - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      const float w0 = edge(b, c, px, py) / area, w1 = edge(c, a, px, py) / area;
      const float w2 = 1 - w0 - w1;
      if (w0 < 0 || w1 < 0 || w2 < 0) continue;
      const float depth = w0 * a.depth + w1 * b.depth + w2 * c.depth;
      float& nearest = depthBuffer[static_cast<size_t>(y) * window.width + static_cast<size_t>(x)];
      if (depth <= nearest) continue;
      nearest = depth;
      window.setPixelColour(static_cast<size_t>(x), static_cast<size_t>(y), shade(w0, w1, w2));
    }
  }
}
