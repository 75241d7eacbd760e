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
#include "FillTriangle.h"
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
    const uint32_t colour = shade(triangle.colour, kAmbient + (1 - kAmbient) * diffuse);
    fillTriangle(window, depthBuffer, onCanvas, [colour](float, float, float) { return colour; });
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  ExampleOptions options = ExampleOptions::parse(argc, argv);
  DrawingWindow window(kWidth, kHeight, false);
  SDL_Event event;
  for (long frame = 0; options.keepGoing(frame); ++frame) {
    window.pollForInputEvents(event);
    draw(window, static_cast<float>(frame) * 0.01f);
    window.renderFrame();
  }
  return options.finish(window);
}
