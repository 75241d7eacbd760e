// Rasterises a small model of ModelTriangles: each vertex is projected through a pinhole camera
// onto the canvas, and each triangle filled with a depth buffer so nearer surfaces hide farther
// ones. The model turns slowly.

#include <algorithm>
#include <cmath>
#include <vector>

#include "CanvasPoint.h"
#include "CanvasTriangle.h"
#include "DrawingWindow.h"
#include "ExampleOptions.h"
#include "Scene.h"

namespace {

using namespace scene;

// Where a point in the world lands on the canvas; depth is 1 / distance along the view, so it
// interpolates linearly across the canvas and grows towards the viewer.
CanvasPoint project(const glm::vec3& point) {
  const glm::vec3 p = point - kCamera;
  const float inverseDepth = 1.0f / -p.z;
  return CanvasPoint(kFocalLength * p.x * inverseDepth + kWidth / 2.0f,
                     -kFocalLength * p.y * inverseDepth + kHeight / 2.0f, inverseDepth);
}

float edge(const CanvasPoint& a, const CanvasPoint& b, float x, float y) {
  return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

void fill(DrawingWindow& window, std::vector<float>& depthBuffer, const CanvasTriangle& t,
          uint32_t colour) {
  const float area = edge(t[0], t[1], t[2].x, t[2].y);
  if (area == 0) return;
  const int left = std::max(0, static_cast<int>(std::floor(std::min({t[0].x, t[1].x, t[2].x}))));
  const int right =
      std::min(kWidth - 1, static_cast<int>(std::ceil(std::max({t[0].x, t[1].x, t[2].x}))));
  const int top = std::max(0, static_cast<int>(std::floor(std::min({t[0].y, t[1].y, t[2].y}))));
  const int bottom =
      std::min(kHeight - 1, static_cast<int>(std::ceil(std::max({t[0].y, t[1].y, t[2].y}))));
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      const float w0 = edge(t[1], t[2], px, py) / area, w1 = edge(t[2], t[0], px, py) / area;
      const float w2 = 1 - w0 - w1;
      if (w0 < 0 || w1 < 0 || w2 < 0) continue;
      const float depth = w0 * t[0].depth + w1 * t[1].depth + w2 * t[2].depth;
      float& nearest = depthBuffer[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)];
      if (depth <= nearest) continue;
      nearest = depth;
      window.setPixelColour(static_cast<size_t>(x), static_cast<size_t>(y), colour);
    }
  }
}

void draw(DrawingWindow& window, float angle) {
  std::fill(window.pixelBuffer.begin(), window.pixelBuffer.end(), kBackground);
  std::vector<float> depthBuffer(kWidth * kHeight, 0.0f);
  for (const ModelTriangle& triangle : makeModel(angle)) {
    // Flat shading: the light falls on the triangle's centre at the angle of its normal.
    const glm::vec3 centre =
        (triangle.vertices[0] + triangle.vertices[1] + triangle.vertices[2]) / 3.0f;
    glm::vec3 normal = normalOf(triangle);
    if (glm::dot(normal, kCamera - centre) < 0) normal = -normal;
    const float diffuse = std::max(0.0f, glm::dot(normal, glm::normalize(kLight - centre)));
    const CanvasTriangle onCanvas(project(triangle.vertices[0]), project(triangle.vertices[1]),
                                  project(triangle.vertices[2]));
    fill(window, depthBuffer, onCanvas,
         shade(triangle.colour, kAmbient + (1 - kAmbient) * diffuse));
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  ExampleOptions options = ExampleOptions::parse(argc, argv);
  DrawingWindow window(kWidth, kHeight, false);
  SDL_Event event;
  long frame = 0;
  for (; options.keepGoing(frame); ++frame) {
    window.pollForInputEvents(event);
    draw(window, static_cast<float>(frame) * 0.01f);
    window.renderFrame();
  }
  return options.finish(window);
}
