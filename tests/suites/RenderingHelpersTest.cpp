// The canvas's triangle fill and the examples' ray-triangle intersection on meshes whose triangles
// share edges: each pixel along a shared edge is filled exactly once, and a ray through a shared
// edge or vertex hits the mesh. And the progressive tracer's noise, falling as samples grow.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "CanvasPoint.h"
#include "CanvasTriangle.h"
#include "DrawingCanvas.h"
#include "DrawingWindow.h"
#include "renderer/RayTracer.h"
#include "renderer/RayTriangle.h"

namespace {

// A frame without a window: the fill only touches the pixel fields.
DrawingWindow frameOf(int width, int height) {
  DrawingWindow frame;
  frame.width = static_cast<size_t>(width);
  frame.height = static_cast<size_t>(height);
  frame.pixelBuffer.assign(frame.width * frame.height, 0);
  return frame;
}

// How many of the triangles fill each pixel.
std::vector<int> coverage(DrawingWindow& frame, const std::vector<CanvasTriangle>& triangles) {
  std::vector<int> count(frame.pixelBuffer.size(), 0);
  for (const CanvasTriangle& triangle : triangles) {
    frame.clearPixels();
    DrawingCanvas(frame).fillTriangle(triangle, 1u);
    for (size_t i = 0; i < count.size(); ++i) count[i] += static_cast<int>(frame.pixelBuffer[i]);
  }
  return count;
}

TEST(CanvasFill, TrianglesSharingEdgesFillEachPixelExactlyOnce) {
  // Fans of triangles around a centre, with the centre and the rim on pixel centres, on pixel
  // corners and at odd sub-pixel positions; the rim is a circle, so edges run at every angle.
  for (const float offset : {0.0f, 0.5f, 0.3f, 0.123f}) {
    SCOPED_TRACE(offset);
    DrawingWindow frame = frameOf(64, 64);
    const CanvasPoint centre(32 + offset, 32 + offset, 0.5f);
    std::vector<CanvasTriangle> fan;
    constexpr int kSpokes = 24;
    for (int i = 0; i < kSpokes; ++i) {
      const auto rim = [&](int k) {
        const float angle = static_cast<float>(k) * 6.2831853f / kSpokes;
        return CanvasPoint(std::round(32 + 28 * std::cos(angle)) + offset,
                           std::round(32 + 28 * std::sin(angle)) + offset, 0.5f);
      };
      fan.emplace_back(centre, rim(i), rim(i + 1));
    }
    const std::vector<int> count = coverage(frame, fan);
    int twice = 0, holes = 0;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        const int c = count[static_cast<size_t>(y) * 64 + static_cast<size_t>(x)];
        twice += c > 1;
        // Well inside the rim, every pixel must be covered.
        const float dx = static_cast<float>(x) + 0.5f - 32, dy = static_cast<float>(y) + 0.5f - 32;
        holes += c == 0 && dx * dx + dy * dy < 20 * 20;
      }
    }
    EXPECT_EQ(twice, 0);
    EXPECT_EQ(holes, 0);
  }
}

TEST(CanvasFill, UnrepresentableOrOffFrameVerticesDrawNothingOutside) {
  DrawingWindow frame = frameOf(16, 16);
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<CanvasTriangle> triangles = {
      CanvasTriangle(CanvasPoint(0, 0), CanvasPoint(inf, 5), CanvasPoint(5, 10)),
      CanvasTriangle(CanvasPoint(0, 0), CanvasPoint(nan, 5), CanvasPoint(5, 10)),
      CanvasTriangle(CanvasPoint(-1e30f, 0), CanvasPoint(1e30f, 5), CanvasPoint(5, 1e30f)),
      CanvasTriangle(CanvasPoint(-100, -100), CanvasPoint(-50, -100), CanvasPoint(-80, -20))};
  const std::vector<int> none = coverage(frame, triangles);
  EXPECT_EQ(std::count(none.begin(), none.end(), 0), 16 * 16);
  // A triangle much larger than the frame still fills all of it.
  const std::vector<int> big = coverage(
      frame,
      {CanvasTriangle(CanvasPoint(-5000, -5000), CanvasPoint(5000, -5000), CanvasPoint(0, 9000))});
  EXPECT_EQ(std::count(big.begin(), big.end(), 1), 16 * 16);
}

TEST(RayTriangle, RaysThroughSharedEdgesAndVerticesHitTheMesh) {
  // A grid of quads, each split along a diagonal, in the plane z = -5 at odd positions, seen
  // from the origin; rays aimed exactly at edges and vertices (as exactly as floats allow).
  constexpr int kCells = 6;
  const float x0 = -1.37f, y0 = -0.91f, step = 0.4173f;
  std::vector<std::array<glm::vec3, 3>> mesh;
  const auto corner = [&](int i, int j) {
    return glm::vec3(x0 + step * static_cast<float>(i), y0 + step * static_cast<float>(j), -5.0f);
  };
  for (int i = 0; i < kCells; ++i) {
    for (int j = 0; j < kCells; ++j) {
      mesh.push_back({corner(i, j), corner(i + 1, j), corner(i + 1, j + 1)});
      mesh.push_back({corner(i, j), corner(i + 1, j + 1), corner(i, j + 1)});
    }
  }
  std::mt19937 random(7);
  std::uniform_real_distribution<float> along(0.0f, 1.0f);
  int misses = 0, rays = 0;
  for (int i = 0; i < kCells; ++i) {
    for (int j = 0; j < kCells; ++j) {
      const glm::vec3 a = corner(i, j), b = corner(i + 1, j), c = corner(i + 1, j + 1);
      for (int k = 0; k < 200; ++k) {
        const float t = along(random);
        // Only edges and vertices inside the grid are shared; its border is left out.
        std::vector<glm::vec3> targets = {a + (c - a) * t};
        if (j > 0) targets.push_back(a + (b - a) * t);
        if (i + 1 < kCells) targets.push_back(b + (c - b) * t);
        if (i > 0 && j > 0) targets.push_back(a);
        for (const glm::vec3& target : targets) {
          bool hit = false;
          for (const auto& triangle : mesh) {
            hit = hit ||
                  intersectRayTriangle(glm::vec3(0), target, triangle[0], triangle[1], triangle[2])
                      .has_value();
          }
          misses += !hit;
          ++rays;
        }
      }
    }
  }
  EXPECT_EQ(misses, 0) << "of " << rays << " rays";
}

// The progressive tracer converges as Monte Carlo does: the RMS difference from a many-sample
// reference halves, roughly, each time the samples quadruple (0.48 and 0.49 when written).
// Measured on a block of the frame with a cube's outline and its soft shadow on the floor.
TEST(ProgressiveTracer, NoiseHalvesWhenSamplesQuadruple) {
  const std::vector<ModelTriangle> model = scene::makeModel(0.0f);
  constexpr int kLeft = 24, kTop = 128, kSide = 32;
  constexpr uint32_t kReference = 256;
  // The mean of `count` samples of each pixel of the block, passes from `first` on.
  const auto meanOf = [&](uint32_t first, uint32_t count) {
    std::vector<glm::vec3> mean(kSide * kSide, glm::vec3(0));
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        for (uint32_t pass = first; pass < first + count; ++pass) {
          mean[y * kSide + x] += tracer::sample(model, kLeft + x, kTop + y, pass);
        }
        mean[y * kSide + x] /= static_cast<float>(count);
      }
    }
    return mean;
  };
  // The reference uses passes of its own, so its noise is independent of what it measures.
  const std::vector<glm::vec3> reference = meanOf(1000000, kReference);
  const auto rmsOf = [&](uint32_t count) {
    const std::vector<glm::vec3> mean = meanOf(0, count);
    double sum = 0;
    for (size_t i = 0; i < mean.size(); ++i) {
      const glm::vec3 d = mean[i] - reference[i];
      sum += glm::dot(d, d);
    }
    return std::sqrt(sum / static_cast<double>(mean.size()));
  };
  const double rms4 = rmsOf(4), rms16 = rmsOf(16), rms64 = rmsOf(64);
  EXPECT_GT(rms4, 0.005) << "the block holds noise to measure";
  // Expected 0.5 each; with the reference's own noise, about 0.51 and 0.54.
  EXPECT_NEAR(rms16 / rms4, 0.5, 0.12) << rms4 << " " << rms16;
  EXPECT_NEAR(rms64 / rms16, 0.5, 0.12) << rms16 << " " << rms64;
}

}  // namespace
