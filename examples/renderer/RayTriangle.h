#pragma once

// Watertight ray-triangle intersection: the ray is sheared so that it runs along +z through the
// origin, and the hit is decided by three 2D edge functions, each computed from the two vertices
// of its edge alone. Triangles that share an edge compute the same value for it (with the sign
// flipped), so a ray through a shared edge hits at least one of them: no cracks between
// triangles, unlike tests on barycentric coordinates computed per triangle.

#include <algorithm>
#include <cmath>
#include <optional>

#include <glm/glm.hpp>

// The distance along `direction` at which the ray from `origin` meets the triangle (a, b, c),
// when it does at a distance above `minimum`.
inline std::optional<float> intersectRayTriangle(const glm::vec3& origin,
                                                 const glm::vec3& direction, const glm::vec3& a,
                                                 const glm::vec3& b, const glm::vec3& c,
                                                 float minimum = 1e-4f) {
  // The axis along which the direction is largest becomes z; the winding is kept by swapping x
  // and y when that component is negative.
  const glm::vec3 magnitude = glm::abs(direction);
  const int kz = magnitude.x > magnitude.y ? (magnitude.x > magnitude.z ? 0 : 2)
                                           : (magnitude.y > magnitude.z ? 1 : 2);
  int kx = (kz + 1) % 3, ky = (kx + 1) % 3;
  if (direction[kz] < 0) std::swap(kx, ky);
  const float sx = direction[kx] / direction[kz], sy = direction[ky] / direction[kz],
              sz = 1.0f / direction[kz];

  const glm::vec3 pa = a - origin, pb = b - origin, pc = c - origin;
  const float ax = pa[kx] - sx * pa[kz], ay = pa[ky] - sy * pa[kz];
  const float bx = pb[kx] - sx * pb[kz], by = pb[ky] - sy * pb[kz];
  const float cx = pc[kx] - sx * pc[kz], cy = pc[ky] - sy * pc[kz];

  float u = cx * by - cy * bx, v = ax * cy - ay * cx, w = bx * ay - by * ax;
  if (u == 0 || v == 0 || w == 0) {  // on an edge in single precision: decide in double
    u = static_cast<float>(double(cx) * by - double(cy) * bx);
    v = static_cast<float>(double(ax) * cy - double(ay) * cx);
    w = static_cast<float>(double(bx) * ay - double(by) * ax);
  }
  if ((u < 0 || v < 0 || w < 0) && (u > 0 || v > 0 || w > 0)) return std::nullopt;
  const float determinant = u + v + w;
  if (determinant == 0) return std::nullopt;
  const float t = (u * sz * pa[kz] + v * sz * pb[kz] + w * sz * pc[kz]) / determinant;
  return t > minimum ? std::optional<float>(t) : std::nullopt;
}
