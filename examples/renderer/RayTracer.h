#pragma once

// The raytrace example's tracer, progressive: each pass adds one sample to every pixel of a
// DrawingLightFrame. A sample's ray passes through a random point of its pixel (anti-aliasing),
// finds the nearest triangle of the scene's model (a watertight intersection), and is lit by a
// random point of the square area light unless another triangle stands between them, so
// shadows are soft where the light is partly hidden. Light is linear: surface colours are
// decoded from sRGB, and the light frame encodes the mean again when it is resolved.
// Samples are random but reproducible: they depend on the pixel and the pass alone, never on
// which thread traced them. tracePass shares rows among worker threads, each writing only its
// own rows, and joins them all before it returns.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include <drawing/Colour.h>
#include <drawing/DrawingLightFrame.h>

#include "RayTriangle.h"
#include "Scene.h"

namespace tracer {

using namespace scene;

// The area light: a square of this side, level, centred on the scene's light and facing down.
constexpr float kLightSide = 1.2f;

struct Hit {
  float distance;
  const ModelTriangle* triangle;
};

inline std::optional<Hit> nearest(const std::vector<ModelTriangle>& model, const glm::vec3& origin,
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

// Random numbers for one sample: a hash of the pixel and the pass seeds a small generator.
class SampleRandom {
 public:
  SampleRandom(int x, int y, uint32_t pass)
      : state(hash(static_cast<uint32_t>(x) * 0x9E3779B1u ^
                   hash(static_cast<uint32_t>(y) ^ hash(pass + 0x85EBCA6Bu)))) {}
  // Uniform in [0, 1).
  float next() {
    state = hash(state + 0x6D2B79F5u);
    return static_cast<float>(state >> 8) * (1.0f / 16777216.0f);
  }

 private:
  uint32_t state;
  static uint32_t hash(uint32_t v) {
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    v ^= v >> 16;
    return v;
  }
};

// An 8-bit sRGB channel as linear light (the exact curve).
inline float linearOf(int32_t channel) {
  return Colour::linearOfCode(static_cast<uint32_t>(std::clamp(channel, 0, 255)));
}

inline glm::vec3 linearOf(const Colour& colour) {
  return glm::vec3(linearOf(colour.red), linearOf(colour.green), linearOf(colour.blue));
}

inline glm::vec3 background() {
  return glm::vec3(linearOf(kBackground >> 16 & 0xFF), linearOf(kBackground >> 8 & 0xFF),
                   linearOf(kBackground & 0xFF));
}

// One sample of the light reaching the camera through pixel (x, y) in pass `pass`.
inline glm::vec3 sample(const std::vector<ModelTriangle>& model, int x, int y, uint32_t pass) {
  SampleRandom random(x, y, pass);
  const float px = static_cast<float>(x) + random.next();
  const float py = static_cast<float>(y) + random.next();
  const glm::vec3 direction = glm::normalize(
      glm::vec3((px - kWidth / 2.0f) / kFocalLength, -(py - kHeight / 2.0f) / kFocalLength, -1.0f));
  const std::optional<Hit> hit =
      nearest(model, kCamera, direction, std::numeric_limits<float>::infinity());
  static const glm::vec3 kBackgroundLight = background();
  if (!hit) return kBackgroundLight;

  const glm::vec3 point = kCamera + direction * hit->distance;
  glm::vec3 normal = normalOf(*hit->triangle);
  if (glm::dot(normal, direction) > 0) normal = -normal;
  const glm::vec3 onLight = kLight + glm::vec3((random.next() - 0.5f) * kLightSide, 0.0f,
                                               (random.next() - 0.5f) * kLightSide);
  const glm::vec3 toLight = onLight - point;
  const float lightDistance = glm::length(toLight);
  const glm::vec3 lightDirection = toLight / lightDistance;
  float diffuse = std::max(0.0f, glm::dot(normal, lightDirection));
  if (diffuse > 0 && nearest(model, point + normal * 1e-3f, lightDirection, lightDistance)) {
    diffuse = 0;  // this point of the light is hidden
  }
  // The scene's brightness scales the surface's sRGB colour, as the raster example's shading
  // does; in linear light that is close to the brightness to the power 2.2.
  const float brightness = kAmbient + (1 - kAmbient) * diffuse;
  return linearOf(hit->triangle->colour) * std::pow(brightness, 2.2f);
}

// Adds pass `pass` (one sample a pixel) to `light`, on `threads` threads; rows are dealt out in
// turn, so the slow rows of the scene are shared fairly.
inline void tracePass(DrawingLightFrame& light, const std::vector<ModelTriangle>& model,
                      uint32_t pass, unsigned threads) {
  const auto work = [&](unsigned worker) {
    for (int y = static_cast<int>(worker); y < kHeight; y += static_cast<int>(threads)) {
      for (int x = 0; x < kWidth; ++x) {
        light.addSample(static_cast<size_t>(x), static_cast<size_t>(y), sample(model, x, y, pass));
      }
    }
  };
  std::vector<std::thread> workers;
  for (unsigned worker = 1; worker < threads; ++worker) workers.emplace_back(work, worker);
  work(0);
  for (std::thread& worker : workers) worker.join();
}

}  // namespace tracer
