// Ray-traces the raster example's scene: a ray through each pixel finds the nearest triangle
// (a watertight intersection), which is lit by a point light unless another triangle stands
// between them (a shadow). The image builds up a band of rows per frame, so the window stays
// responsive while it traces.

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include <drawing/DrawingWindow.h>

#include "ExampleOptions.h"
#include "RayTriangle.h"
#include "Scene.h"

namespace {

using namespace scene;

constexpr int kRowsPerFrame = 30;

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
