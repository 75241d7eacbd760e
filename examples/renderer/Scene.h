#pragma once

// The scene that the raster and raytrace examples both draw: three cubes on a floor, made of
// ModelTriangles with Colours, seen through a pinhole camera, lit by one point light.

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include <drawing/Colour.h>
#include <drawing/ModelTriangle.h>

namespace scene {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr float kFocalLength = 280.0f;      // in pixels
const glm::vec3 kCamera(0.0f, 0.6f, 5.0f);  // looking along -z
const glm::vec3 kLight(2.0f, 3.5f, 3.0f);
constexpr uint32_t kBackground = 0xFF101828;
constexpr float kAmbient = 0.25f;

inline void addCube(std::vector<ModelTriangle>& model, glm::vec3 centre, float size,
                    const Colour& colour) {
  const float h = size / 2;
  std::array<glm::vec3, 8> c;
  for (int i = 0; i < 8; ++i) {
    c[i] = centre + glm::vec3(i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h);
  }
  const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                           {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  for (const auto& f : faces) {
    model.emplace_back(c[f[0]], c[f[1]], c[f[2]], colour);
    model.emplace_back(c[f[0]], c[f[2]], c[f[3]], colour);
  }
}

// The model turned by `angle` radians about the vertical axis.
inline std::vector<ModelTriangle> makeModel(float angle) {
  std::vector<ModelTriangle> model;
  const float f = 3.0f, floorY = -1.0f;
  const Colour floor("floor", 170, 170, 160);
  model.emplace_back(glm::vec3(-f, floorY, -f), glm::vec3(f, floorY, f), glm::vec3(f, floorY, -f),
                     floor);
  model.emplace_back(glm::vec3(-f, floorY, -f), glm::vec3(-f, floorY, f), glm::vec3(f, floorY, f),
                     floor);
  addCube(model, glm::vec3(-1.2f, -0.4f, 0.0f), 1.2f, Colour("red", 220, 60, 50));
  addCube(model, glm::vec3(1.1f, -0.6f, 0.6f), 0.8f, Colour("green", 60, 190, 90));
  addCube(model, glm::vec3(0.2f, -0.7f, -1.3f), 0.6f, Colour("blue", 70, 110, 230));

  const glm::mat3 turn(std::cos(angle), 0, -std::sin(angle), 0, 1, 0, std::sin(angle), 0,
                       std::cos(angle));
  for (ModelTriangle& triangle : model) {
    for (glm::vec3& v : triangle.vertices) v = turn * v;
  }
  return model;
}

inline glm::vec3 normalOf(const ModelTriangle& t) {
  return glm::normalize(glm::cross(t.vertices[1] - t.vertices[0], t.vertices[2] - t.vertices[0]));
}

// The colour scaled by a brightness, as a packed opaque pixel.
inline uint32_t shade(const Colour& colour, float brightness) {
  const auto scale = [brightness](int32_t channel) {
    return static_cast<int32_t>(static_cast<float>(channel) * brightness);
  };
  return Colour(scale(colour.red), scale(colour.green), scale(colour.blue)).packed();
}

}  // namespace scene
