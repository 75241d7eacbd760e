// Rasterises a small model of ModelTriangles: each vertex is projected through a pinhole camera
// onto the canvas, and each triangle filled with a depth buffer so nearer surfaces hide farther
// ones. The model turns slowly.

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <drawing/CanvasPoint.h>
#include <drawing/CanvasTriangle.h>
#include <drawing/DrawingWindow.h>

#include "ExampleOptions.h"
#include "FillTriangle.h"
#include "Projection.h"
#include "Scene.h"

namespace {

using namespace scene;

void draw(DrawingWindow& window, float angle) {
  std::fill(window.pixelBuffer.begin(), window.pixelBuffer.end(), kBackground);
  std::vector<float> depthBuffer(kWidth * kHeight, 0.0f);
  for (const ModelTriangle& triangle : makeModel(angle)) {
    // Gouraud shading: the light is worked out at each vertex and blended across the triangle,
    // so the triangles of one face meet without a step in brightness.
    const glm::vec3 centre =
        (triangle.vertices[0] + triangle.vertices[1] + triangle.vertices[2]) / 3.0f;
    glm::vec3 normal = normalOf(triangle);
    if (glm::dot(normal, kCamera - centre) < 0) normal = -normal;
    glm::vec3 brightness;
    std::array<glm::vec3, 3> inCamera;
    for (int i = 0; i < 3; ++i) {
      const glm::vec3& vertex = triangle.vertices[i];
      const float diffuse = std::max(0.0f, glm::dot(normal, glm::normalize(kLight - vertex)));
      brightness[i] = kAmbient + (1 - kAmbient) * diffuse;
      inCamera[i] = vertex - kCamera;
    }
    for (const projection::ClippedTriangle& piece :
         projection::projectClipped(inCamera, kFocalLength, kWidth, kHeight)) {
      const glm::vec3 pieceBrightness(glm::dot(piece.weights[0], brightness),
                                      glm::dot(piece.weights[1], brightness),
                                      glm::dot(piece.weights[2], brightness));
      fillTriangle(window, depthBuffer, piece.canvas, [&](float w0, float w1, float w2) {
        return shade(triangle.colour, glm::dot(glm::vec3(w0, w1, w2), pieceBrightness));
      });
    }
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
