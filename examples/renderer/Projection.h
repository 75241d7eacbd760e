#pragma once

// Pinhole projection of camera-space triangles onto the canvas, clipped against a near plane
// first so that no vertex at or behind the camera reaches the fill as an infinite coordinate.

#include <array>
#include <vector>

#include <glm/glm.hpp>

#include <drawing/CanvasPoint.h>
#include <drawing/CanvasTriangle.h>

namespace projection {

constexpr float kNear = 0.05f;  // the near plane's distance in front of the camera, by default

// Where a camera-space point (looking along -z) lands on a width x height canvas; depth is
// 1 / distance along the view, so it interpolates linearly across the canvas and grows towards
// the viewer.
inline CanvasPoint project(const glm::vec3& p, float focalLength, int width, int height) {
  const float inverseDepth = 1.0f / -p.z;
  return CanvasPoint(focalLength * p.x * inverseDepth + static_cast<float>(width) / 2.0f,
                     -focalLength * p.y * inverseDepth + static_cast<float>(height) / 2.0f,
                     inverseDepth);
}

// One projected piece of a clipped triangle; `weights[i]` are the barycentric weights of its
// vertex i in the original triangle, for carrying per-vertex values across the clip.
struct ClippedTriangle {
  CanvasTriangle canvas;
  std::array<glm::vec3, 3> weights;
};

// The parts of a camera-space triangle in front of the near plane, projected: none, one, or two
// triangles (a clipped corner leaves a quadrilateral).
inline std::vector<ClippedTriangle> projectClipped(const std::array<glm::vec3, 3>& triangle,
                                                   float focalLength, int width, int height,
                                                   float near = kNear) {
  const std::array<glm::vec3, 3> corner = {glm::vec3(1, 0, 0), glm::vec3(0, 1, 0),
                                           glm::vec3(0, 0, 1)};
  std::vector<glm::vec3> polygon, weights;
  for (size_t i = 0; i < 3; ++i) {
    const size_t j = (i + 1) % 3;
    const glm::vec3 &a = triangle[i], &b = triangle[j];
    const float da = -a.z - near, db = -b.z - near;  // positive in front of the plane
    if (da >= 0) {
      polygon.push_back(a);
      weights.push_back(corner[i]);
    }
    if ((da >= 0) != (db >= 0)) {
      const float t = da / (da - db);
      polygon.push_back(a + (b - a) * t);
      weights.push_back(corner[i] + (corner[j] - corner[i]) * t);
    }
  }
  std::vector<ClippedTriangle> result;
  for (size_t i = 2; i < polygon.size(); ++i) {
    result.push_back({CanvasTriangle(project(polygon[0], focalLength, width, height),
                                     project(polygon[i - 1], focalLength, width, height),
                                     project(polygon[i], focalLength, width, height)),
                      {weights[0], weights[i - 1], weights[i]}});
  }
  return result;
}

}  // namespace projection
