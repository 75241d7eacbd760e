#pragma once

// The raytrace example's tracer: a ray through each pixel finds the nearest triangle of the
// scene's model (a watertight intersection), which is lit by the point light unless another
// triangle stands between them (a shadow). traceRows shares rows among worker threads: each
// writes only its own rows' pixels, and all are joined before it returns, so the caller may
// renderFrame or save right after.

#include <algorithm>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include "RayTriangle.h"
#include "Scene.h"

namespace tracer {

using namespace scene;

struct Hit {
  float distance;
  const ModelTriangle* triangle;
};

std::optional<Hit> nearest(const std::vector<ModelTriangle>& model, const glm::vec3& origin,
                           const glm::vec3& direction, float limit) {
  std::optional<Hit> best;
  for (const ModelTriangle& triangle : model) {
    const std::optional<float> distance = intersectRayTriangle(
        origin, direction, triangle.vertices[0], triangle.vertices[1], triangle.vertices[2]);
    if (distance && *distance < limit && (!best || *distance < best->distance)) {
      best = Hit{*distance, &triangle};
    }
  }
  return best;
}

uint32_t trace(const std::vector<ModelTriangle>& model, int x, int y) {
  const glm::vec3 direction = glm::normalize(
      glm::vec3((static_cast<float>(x) + 0.5f - kWidth / 2.0f) / kFocalLength,
                -(static_cast<float>(y) + 0.5f - kHeight / 2.0f) / kFocalLength, -1.0f));
  const std::optional<Hit> hit =
      nearest(model, kCamera, direction, std::numeric_limits<float>::infinity());
  if (!hit) return kBackground;

  const glm::vec3 point = kCamera + direction * hit->distance;
  glm::vec3 normal = normalOf(*hit->triangle);
  if (glm::dot(normal, direction) > 0) normal = -normal;
  const glm::vec3 toLight = kLight - point;
  const float lightDistance = glm::length(toLight);
  const glm::vec3 lightDirection = toLight / lightDistance;
  float diffuse = std::max(0.0f, glm::dot(normal, lightDirection));
  if (diffuse > 0 && nearest(model, point + normal * 1e-3f, lightDirection, lightDistance)) {
    diffuse = 0;  // in shadow
  }
  return shade(hit->triangle->colour, kAmbient + (1 - kAmbient) * diffuse);
}

// Traces rows [first, end) of `frame` on `threads` threads (rows dealt out in turn, so the slow
// rows of the scene are shared fairly).
template <typename Frame>
void traceRows(Frame& frame, const std::vector<ModelTriangle>& model, int first, int end,
               unsigned threads) {
  const auto work = [&](unsigned worker) {
    for (int y = first + static_cast<int>(worker); y < end; y += static_cast<int>(threads)) {
      for (int x = 0; x < kWidth; ++x) {
        frame.setPixelColour(static_cast<size_t>(x), static_cast<size_t>(y), trace(model, x, y));
      }
    }
  };
  std::vector<std::thread> workers;
  for (unsigned worker = 1; worker < threads; ++worker) workers.emplace_back(work, worker);
  work(0);
  for (std::thread& worker : workers) worker.join();
}

}  // namespace tracer
