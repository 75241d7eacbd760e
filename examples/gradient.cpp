// Colour interpolation across the frame: each pixel blends the four corner colours by its
// position, the classic first exercise of CPU graphics.

#include <cstdint>

#include <glm/glm.hpp>

#include <drawing/DrawingWindow.h>

#include "ExampleOptions.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

uint32_t pack(const glm::vec3& colour) {
  const glm::vec3 c = glm::clamp(colour, 0.0f, 1.0f) * 255.0f + 0.5f;
  return 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
}

void draw(DrawingWindow& window) {
  const glm::vec3 topLeft(1, 0, 0), topRight(1, 1, 0), bottomLeft(0, 0, 1), bottomRight(0, 1, 0);
  for (size_t y = 0; y < window.height; ++y) {
    const float v = static_cast<float>(y) / static_cast<float>(window.height - 1);
    const glm::vec3 left = glm::mix(topLeft, bottomLeft, v);
    const glm::vec3 right = glm::mix(topRight, bottomRight, v);
    for (size_t x = 0; x < window.width; ++x) {
      const float u = static_cast<float>(x) / static_cast<float>(window.width - 1);
      window.setPixelColour(x, y, pack(glm::mix(left, right, u)));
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
    draw(window);
    window.renderFrame();
  }
  return options.finish(window);
}
