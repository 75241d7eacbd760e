#pragma once

// The depth-tested triangle fill that the triangles, raster and model examples share.
//
// Vertices snap to 1/256 of a pixel and every edge test is exact integer arithmetic with the
// top-left rule, so triangles that share an edge cover each pixel along it exactly once: no
// cracks, no pixel drawn twice.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include <drawing/CanvasPoint.h>
#include <drawing/CanvasTriangle.h>

namespace fill {

constexpr float kSubPixels = 256.0f;
// Canvas coordinates beyond this many pixels from the origin are not drawn: it keeps every edge
// product inside 64 bits. Callers clip against the near plane, which keeps real scenes far inside.
constexpr float kLargestCoordinate = 1 << 20;

struct Fixed {
  int64_t x, y;
};

// Twice the signed area of (a, b, p): positive when p lies on the inner side of the edge a->b of
// a triangle whose area is positive.
inline int64_t edge(Fixed a, Fixed b, int64_t px, int64_t py) {
  return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

// A pixel centre exactly on an edge belongs to the triangle only when the edge is a top edge
// (horizontal, the inside below it) or a left edge. The neighbour across a shared edge runs the
// edge the other way, so exactly one of the two takes the pixel.
inline bool ownsEdge(Fixed a, Fixed b) {
  const int64_t dy = b.y - a.y;
  return dy < 0 || (dy == 0 && b.x > a.x);
}

inline bool representable(const CanvasPoint& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::abs(p.x) <= kLargestCoordinate &&
         std::abs(p.y) <= kLargestCoordinate;
}

}  // namespace fill

// Fills every pixel whose centre lies inside the triangle and is nearer than what the depth
// buffer (one float per pixel, row by row) holds; depth grows towards the viewer. The colour of a
// pixel comes from `shade`, given the pixel's barycentric weights for vertices 0, 1 and 2.
// `Frame` is a DrawingWindow or anything else with width, height and setPixelColour.
template <typename Frame, typename Shade>
void fillTriangle(Frame& window, std::vector<float>& depthBuffer, const CanvasTriangle& triangle,
                  Shade shade) {
  using fill::Fixed;
  std::array<CanvasPoint, 3> v = {triangle[0], triangle[1], triangle[2]};
  for (const CanvasPoint& p : v) {
    if (!fill::representable(p)) return;
  }
  std::array<Fixed, 3> f;
  for (size_t i = 0; i < 3; ++i) {
    f[i] = Fixed{std::llround(v[i].x * fill::kSubPixels), std::llround(v[i].y * fill::kSubPixels)};
  }
  int64_t area = fill::edge(f[0], f[1], f[2].x, f[2].y);
  if (area == 0) return;
  // Order the vertices so the area is positive; `order` maps back to the caller's vertices.
  std::array<size_t, 3> order = {0, 1, 2};
  if (area < 0) {
    std::swap(f[1], f[2]);
    std::swap(order[1], order[2]);
    area = -area;
  }

  const float minX = std::min({v[0].x, v[1].x, v[2].x}), maxX = std::max({v[0].x, v[1].x, v[2].x});
  const float minY = std::min({v[0].y, v[1].y, v[2].y}), maxY = std::max({v[0].y, v[1].y, v[2].y});
  const int left = std::max(0, static_cast<int>(std::floor(minX)));
  const int right = std::min(static_cast<int>(window.width) - 1, static_cast<int>(std::ceil(maxX)));
  const int top = std::max(0, static_cast<int>(std::floor(minY)));
  const int bottom =
      std::min(static_cast<int>(window.height) - 1, static_cast<int>(std::ceil(maxY)));

  const bool owns0 = fill::ownsEdge(f[1], f[2]), owns1 = fill::ownsEdge(f[2], f[0]),
             owns2 = fill::ownsEdge(f[0], f[1]);
  const float inverseArea = 1.0f / static_cast<float>(area);
  const int64_t half = static_cast<int64_t>(fill::kSubPixels) / 2;
  for (int y = top; y <= bottom; ++y) {
    const int64_t py = static_cast<int64_t>(y) * static_cast<int64_t>(fill::kSubPixels) + half;
    for (int x = left; x <= right; ++x) {
      const int64_t px = static_cast<int64_t>(x) * static_cast<int64_t>(fill::kSubPixels) + half;
      const int64_t e0 = fill::edge(f[1], f[2], px, py);
      const int64_t e1 = fill::edge(f[2], f[0], px, py);
      const int64_t e2 = fill::edge(f[0], f[1], px, py);
      if (e0 < 0 || e1 < 0 || e2 < 0) continue;
      if ((e0 == 0 && !owns0) || (e1 == 0 && !owns1) || (e2 == 0 && !owns2)) continue;
      std::array<float, 3> w;
      w[order[0]] = static_cast<float>(e0) * inverseArea;
      w[order[1]] = static_cast<float>(e1) * inverseArea;
      w[order[2]] = static_cast<float>(e2) * inverseArea;
      const float depth = w[0] * v[0].depth + w[1] * v[1].depth + w[2] * v[2].depth;
      float& nearest = depthBuffer[static_cast<size_t>(y) * window.width + static_cast<size_t>(x)];
      if (depth <= nearest) continue;
      nearest = depth;
      window.setPixelColour(static_cast<size_t>(x), static_cast<size_t>(y),
                            shade(w[0], w[1], w[2]));
    }
  }
}
