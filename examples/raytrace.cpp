// Ray-traces the raster example's scene: a ray through each pixel finds the nearest triangle
// (Moller-Trumbore intersection), which is lit by a point light unless another triangle stands
// between them (a shadow). The image builds up a band of rows per frame, so the window stays
// responsive while it traces.

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "DrawingWindow.h"
#include "ExampleOptions.h"
#include "Scene.h"

namespace {

using namespace scene;

constexpr int kRowsPerFrame = 30;

struct Hit {
  float distance;
  const ModelTriangle* triangle;
};

std::optional<float> intersect(const glm::vec3& origin, const glm::vec3& direction,
                               const ModelTriangle& t) {
  const glm::vec3 e1 = t.vertices[1] - t.vertices[0], e2 = t.vertices[2] - t.vertices[0];
  const glm::vec3 p = glm::cross(direction, e2);
  const float determinant = glm::dot(e1, p);
  if (std::abs(determinant) < 1e-9f) return std::nullopt;
  const glm::vec3 s = origin - t.vertices[0];
  const float u = glm::dot(s, p) / determinant;
  const glm::vec3 q = glm::cross(s, e1);
  const float v = glm::dot(direction, q) / determinant;
  if (u < 0 || v < 0 || u + v > 1) return std::nullopt;
  const float distance = glm::dot(e2, q) / determinant;
  return distance > 1e-4f ? std::optional<float>(distance) : std::nullopt;
}

std::optional<Hit> nearest(const std::vector<ModelTriangle>& model, const glm::vec3& origin,
                           const glm::vec3& direction, float limit) {
  std::optional<Hit> best;
  for (const ModelTriangle& triangle : model) {
    const std::optional<float> distance = intersect(origin, direction, triangle);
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

}  // namespace

int main(int argc, char* argv[]) {
  ExampleOptions options = ExampleOptions::parse(argc, argv);
  DrawingWindow window(kWidth, kHeight, false);
  const std::vector<ModelTriangle> model = makeModel(0.0f);
  SDL_Event event;
  int nextRow = 0;
  for (long frame = 0; options.keepGoing(frame); ++frame) {
    window.pollForInputEvents(event);
    for (const int end = std::min(kHeight, nextRow + kRowsPerFrame); nextRow < end; ++nextRow) {
      for (int x = 0; x < kWidth; ++x) {
        window.setPixelColour(static_cast<size_t>(x), static_cast<size_t>(nextRow),
                              trace(model, x, nextRow));
      }
    }
    window.renderFrame();
  }
  return options.finish(window);
}
