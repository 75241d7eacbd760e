// Lines, stroked and filled triangles, and a texture-mapped triangle, built from CanvasPoint,
// CanvasTriangle and TexturePoint, with a depth test per pixel: the nearer of two overlapping
// filled triangles wins wherever they overlap.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <drawing/CanvasPoint.h>
#include <drawing/CanvasTriangle.h>
#include <drawing/DrawingScaledWindow.h>

#include <drawing/TexturePoint.h>
#include "ExampleOptions.h"
#include "renderer/FillTriangle.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kTextureSize = 64;

// A checkerboard with a colour ramp, made in code.
std::vector<uint32_t> makeTexture() {
  std::vector<uint32_t> texels(kTextureSize * kTextureSize);
  for (int y = 0; y < kTextureSize; ++y) {
    for (int x = 0; x < kTextureSize; ++x) {
      const bool light = (x / 8 + y / 8) % 2 == 0;
      const uint32_t ramp = static_cast<uint32_t>(x * 4);
      texels[y * kTextureSize + x] = light ? 0xFFFFE0A0 : (0xFF000080 | ramp << 8);
    }
  }
  return texels;
}

void drawLine(DrawingWindow& window, const CanvasPoint& from, const CanvasPoint& to,
              uint32_t colour) {
  const int steps = static_cast<int>(
      std::ceil(std::max({std::abs(to.x - from.x), std::abs(to.y - from.y), 1.0f})));
  for (int i = 0; i <= steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    window.setPixelColour(static_cast<size_t>(std::lround(from.x + (to.x - from.x) * t)),
                          static_cast<size_t>(std::lround(from.y + (to.y - from.y) * t)), colour);
  }
}

void strokeTriangle(DrawingWindow& window, CanvasTriangle triangle, uint32_t colour) {
  drawLine(window, triangle.v0(), triangle.v1(), colour);
  drawLine(window, triangle.v1(), triangle.v2(), colour);
  drawLine(window, triangle.v2(), triangle.v0(), colour);
}

void draw(DrawingWindow& window, const std::vector<uint32_t>& texture) {
  window.clearPixels();
  std::vector<float> depthBuffer(kWidth * kHeight, -std::numeric_limits<float>::infinity());

  // A fan of lines in the top-left corner.
  for (int i = 0; i <= 6; ++i) {
    drawLine(window, CanvasPoint(10, 10), CanvasPoint(100, 10 + 15 * static_cast<float>(i)),
             0xFFFFFFFF);
  }
  strokeTriangle(window,
                 CanvasTriangle(CanvasPoint(130, 15), CanvasPoint(200, 100), CanvasPoint(115, 95)),
                 0xFF00FFFF);

  // Two filled triangles that cross: the red one is nearer at its left, the green one at its
  // right, so each hides the other in part.
  const CanvasTriangle red(CanvasPoint(20, 130, 1.0f), CanvasPoint(150, 140, 0.2f),
                           CanvasPoint(40, 230, 1.0f));
  const CanvasTriangle green(CanvasPoint(150, 120, 1.0f), CanvasPoint(30, 170, 0.2f),
                             CanvasPoint(140, 225, 1.0f));
  fillTriangle(window, depthBuffer, red, [](float, float, float) { return 0xFFE03030u; });
  fillTriangle(window, depthBuffer, green, [](float, float, float) { return 0xFF30C050u; });

  // A texture-mapped triangle: each vertex carries the texture point it maps to.
  CanvasTriangle textured(CanvasPoint(200, 120, 0.5f), CanvasPoint(310, 140, 0.5f),
                          CanvasPoint(230, 235, 0.5f));
  textured.v0().texturePoint = TexturePoint(0, 0);
  textured.v1().texturePoint = TexturePoint(kTextureSize - 1, 8);
  textured.v2().texturePoint = TexturePoint(16, kTextureSize - 1);
  fillTriangle(window, depthBuffer, textured, [&](float w0, float w1, float w2) {
    const TexturePoint t = w0 * textured[0].texturePoint + w1 * textured[1].texturePoint +
                           w2 * textured[2].texturePoint;
    return texture[static_cast<size_t>(t.y) * kTextureSize + static_cast<size_t>(t.x)];
  });
}

}  // namespace

int main(int argc, char* argv[]) {
  ExampleOptions options = ExampleOptions::parse(argc, argv);
  DrawingScaledWindow window(kWidth, kHeight, options.scale);
  const std::vector<uint32_t> texture = makeTexture();
  for (long frame = 0; options.keepGoing(frame); ++frame) {
    options.takeInput(window);
    draw(window, texture);
    options.present(window);
    options.endFrame(window);
  }
  return options.finish(window);
}
