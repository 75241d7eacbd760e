// Splitting faces of more than three corners into triangles.

#include "DrawingPolygonTriangulator.h"

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

void DrawingPolygonTriangulator::triangulate(DrawingModelContents& model, size_t firstTriangle,
                                             size_t count) {
  DrawingModelContents::Corner* triangles = &model.corners[3 * firstTriangle];
  // The fan (c0, c1, c2), (c0, c2, c3), ... gives back the corners in order.
  std::vector<DrawingModelContents::Corner> corners = {triangles[0], triangles[1]};
  for (size_t t = 0; t + 2 < count; ++t) corners.push_back(triangles[3 * t + 2]);
  std::vector<glm::vec3> points;
  points.reserve(count);
  for (const DrawingModelContents::Corner& corner : corners) {
    points.push_back(model.positions[static_cast<size_t>(corner.position)]);
  }
  // Newell's normal; the plane is the one across its largest component.
  glm::vec3 normal(0.0f);
  for (size_t i = 0; i < count; ++i) {
    const glm::vec3& a = points[i];
    const glm::vec3& b = points[(i + 1) % count];
    normal +=
        glm::vec3((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
  }
  const glm::vec3 size(std::fabs(normal.x), std::fabs(normal.y), std::fabs(normal.z));
  const int drop = size.x >= size.y && size.x >= size.z ? 0 : (size.y >= size.z ? 1 : 2);
  const float sign = normal[drop] < 0 ? -1.0f : 1.0f;
  std::vector<std::pair<float, float>> flat;
  flat.reserve(count);
  for (const glm::vec3& point : points) {
    flat.emplace_back(point[(drop + 1) % 3], point[(drop + 2) % 3]);
  }
  // Twice the signed area of (a, b, c) in the face's own turning sense: positive where it turns
  // the way the face does.
  const auto turn = [&](size_t a, size_t b, size_t c) {
    return sign * ((flat[b].first - flat[a].first) * (flat[c].second - flat[a].second) -
                   (flat[b].second - flat[a].second) * (flat[c].first - flat[a].first));
  };
  bool convex = true;
  for (size_t i = 0; i < count && convex; ++i) {
    convex = turn(i, (i + 1) % count, (i + 2) % count) >= 0;
  }
  if (convex) return;
  std::vector<size_t> left(count);
  for (size_t i = 0; i < count; ++i) left[i] = i;
  size_t written = 0;
  const auto emit = [&](size_t a, size_t b, size_t c) {
    triangles[3 * written] = corners[a];
    triangles[3 * written + 1] = corners[b];
    triangles[3 * written + 2] = corners[c];
    ++written;
  };
  while (left.size() > 3) {
    const size_t n = left.size();
    size_t ear = n;
    for (size_t i = 0; i < n && ear == n; ++i) {
      const size_t a = left[(i + n - 1) % n], b = left[i], c = left[(i + 1) % n];
      if (turn(a, b, c) <= 0) continue;
      bool empty = true;
      for (size_t j = 0; j < n && empty; ++j) {
        const size_t p = left[j];
        // A corner the face revisits (the two ends of a keyhole's bridge to a hole) lies on
        // the ear's own corner, not inside it.
        if (p == a || p == b || p == c || flat[p] == flat[a] || flat[p] == flat[b] ||
            flat[p] == flat[c]) {
          continue;
        }
        empty = !(turn(a, b, p) >= 0 && turn(b, c, p) >= 0 && turn(c, a, p) >= 0);
      }
      if (empty) ear = i;
    }
    // A face that crosses itself may have no ear: its next corner is cut off all the same.
    if (ear == n) ear = 0;
    emit(left[(ear + n - 1) % n], left[ear], left[(ear + 1) % n]);
    left.erase(left.begin() + static_cast<std::ptrdiff_t>(ear));
  }
  emit(left[0], left[1], left[2]);
}
