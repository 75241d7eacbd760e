// The drawing primitives of DrawingCanvas, on CanvasPoint, CanvasTriangle and TexturePoint:
// one-pixel and antialiased lines, a triangle with a colour at each corner and its outline,
// circles and rectangles (one half-transparent over the others), and filled triangles with a
// depth test (the nearer of two overlapping triangles wins wherever they overlap) and a texture.

#include <cstdint>

#include <drawing/CanvasPoint.h>
#include <drawing/CanvasTriangle.h>
#include <drawing/DrawingCanvas.h>
#include <drawing/DrawingDepthBuffer.h>
#include <drawing/DrawingFrame.h>
#include <drawing/DrawingScaledWindow.h>
#include <drawing/DrawingTextureSampler.h>
#include <drawing/TexturePoint.h>

#include "ExampleOptions.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kTextureSize = 64;

// A checkerboard with a colour ramp, made in code.
DrawingFrame makeTexture() {
  DrawingFrame texture(kTextureSize, kTextureSize);
  for (size_t y = 0; y < kTextureSize; ++y) {
    for (size_t x = 0; x < kTextureSize; ++x) {
      const bool light = (x / 8 + y / 8) % 2 == 0;
      const uint32_t ramp = static_cast<uint32_t>(x * 4);
      texture.setPixelColour(x, y, light ? 0xFFFFE0A0 : (0xFF000080 | ramp << 8));
    }
  }
  return texture;
}

void draw(DrawingWindow& window, const DrawingFrame& texture) {
  DrawingDepthBuffer depth(window.width, window.height);
  DrawingCanvas canvas(window, depth);
  canvas.fill(0xFF000000);

  // Fans of one-pixel lines and, below them, antialiased ones.
  for (int i = 0; i <= 4; ++i) {
    canvas.line(10, 10, 100, 10 + 10 * i, 0xFFFFFFFF);
    canvas.smoothLine(10.5f, 60.5f, 100.5f, 60.5f + 10.0f * static_cast<float>(i), 0xFFFFFFFF);
  }

  // A colour at each corner, blended across, and the outline through the same corners.
  const CanvasTriangle blended(CanvasPoint(130, 15, 0.5f), CanvasPoint(200, 100, 0.5f),
                               CanvasPoint(115, 95, 0.5f));
  canvas.fillTriangle(blended, 0xFFFF4040, 0xFF40FF40, 0xFF4040FF);
  canvas.triangle(blended, 0xFFFFFFFF);

  // Circles and rectangles, outlined and filled; a half-transparent square over them.
  canvas.circle(240, 40, 25, 0xFF60C0FF);
  canvas.fillCircle(285, 45, 20, 0xFFFFD040);
  canvas.rectangle(215, 75, 40, 25, 0xFFFF80C0);
  canvas.fillRectangle(265, 75, 45, 25, 0xFF8060FF);
  DrawingFrame glass(30, 30);
  DrawingCanvas(glass).fill(0x80FFFFFF);
  canvas.copy(glass, 250, 55, DrawingCanvas::Blend::over);

  // Two filled triangles that cross: the red one is nearer at its left, the green one at its
  // right, so each hides the other in part.
  const CanvasTriangle red(CanvasPoint(20, 130, 1.0f), CanvasPoint(150, 140, 0.2f),
                           CanvasPoint(40, 230, 1.0f));
  const CanvasTriangle green(CanvasPoint(150, 120, 1.0f), CanvasPoint(30, 170, 0.2f),
                             CanvasPoint(140, 225, 1.0f));
  canvas.fillTriangle(red, 0xFFE03030);
  canvas.fillTriangle(green, 0xFF30C050);

  // A texture-mapped triangle: each corner carries the texture point it maps to (u across, v up).
  CanvasTriangle textured(CanvasPoint(200, 120, 0.5f), CanvasPoint(310, 140, 0.5f),
                          CanvasPoint(230, 235, 0.5f));
  textured.v0().texturePoint = TexturePoint(0, 1);
  textured.v1().texturePoint = TexturePoint(1, 0.875f);
  textured.v2().texturePoint = TexturePoint(0.25f, 0);
  canvas.fillTriangle(textured, texture,
                      DrawingTextureSampler(DrawingTextureSampler::Wrap::clamp,
                                            DrawingTextureSampler::Filter::nearest));
}

}  // namespace

int main(int argc, char* argv[]) {
  ExampleOptions options = ExampleOptions::parse(argc, argv);
  DrawingScaledWindow window(kWidth, kHeight, options.scale);
  const DrawingFrame texture = makeTexture();
  for (long frame = 0; options.keepGoing(frame); ++frame) {
    options.takeInput(window);
    draw(window, texture);
    options.present(window);
    options.endFrame(window);
  }
  return options.finish(window);
}
