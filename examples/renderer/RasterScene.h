#pragma once

// The raster example's picture at any size: the scene's model, clipped at the near plane,
// projected through the pinhole camera (its focal length scaled with the width) and filled with a
// depth buffer and Gouraud shading (interpolated perspective-correctly by the canvas). `Frame` is a
// DrawingWindow or anything else with width, height, pixelBuffer and setPixelColour.

#include <algorithm>
#include <array>
#include <vector>

#include <glm/glm.hpp>

#include <drawing/DrawingCanvas.h>
#include <drawing/DrawingDepthBuffer.h>

#include "Projection.h"
#include "Scene.h"

template <typename Frame>
void drawRasterScene(Frame& window, float angle) {
  using namespace scene;
  const int width = static_cast<int>(window.width), height = static_cast<int>(window.height);
  const float focalLength = kFocalLength * static_cast<float>(width) / kWidth;
  DrawingDepthBuffer depthBuffer(window.width, window.height);
  DrawingCanvas canvas(window, depthBuffer);
  canvas.fill(kBackground);
  for (const ModelTriangle& triangle : makeModel(angle)) {
    // Gouraud shading: the light is worked out at each vertex and blended across the triangle,
    // so the triangles of one face meet without a step in brightness.
    const glm::vec3 centre =
        (triangle.vertices[0] + triangle.vertices[1] + triangle.vertices[2]) / 3.0f;
    glm::vec3 normal = normalOf(triangle);
    if (glm::dot(normal, kCamera - centre) < 0) normal = -normal;
    glm::vec3 brightness;
    std::array<glm::vec3, 3> inCamera;
    for (size_t i = 0; i < 3; ++i) {
      const glm::vec3& vertex = triangle.vertices[i];
      const float diffuse = std::max(0.0f, glm::dot(normal, glm::normalize(kLight - vertex)));
      brightness[static_cast<int>(i)] = kAmbient + (1 - kAmbient) * diffuse;
      inCamera[i] = vertex - kCamera;
    }
    for (const projection::ClippedTriangle& piece :
         projection::projectClipped(inCamera, focalLength, width, height)) {
      const glm::vec3 pieceBrightness(glm::dot(piece.weights[0], brightness),
                                      glm::dot(piece.weights[1], brightness),
                                      glm::dot(piece.weights[2], brightness));
      canvas.fillTriangle(piece.canvas, [&](float w0, float w1, float w2) {
        return shade(triangle.colour, glm::dot(glm::vec3(w0, w1, w2), pieceBrightness));
      });
    }
  }
}
