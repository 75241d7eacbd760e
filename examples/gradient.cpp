// Colour interpolation across the frame: each pixel blends the four corner colours by its
// position, the classic first exercise of CPU graphics. A soft wave drifts across the middle.

#include <cmath>
#include <cstdint>

#include <glm/glm.hpp>

#include "DrawingWindow.h"
#include "ExampleOptions.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

uint32_t pack(const glm::vec3& colour) {
  const glm::vec3 c = glm::clamp(colour, 0.0f, 1.0f) * 255.0f + 0.5f;
  return 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
}

void draw(DrawingWindow& window, long frame) {
  const glm::vec3 topLeft(1, 0, 0), topRight(1, 1, 0), bottomLeft(0, 0, 1), bottomRight(0, 1, 0);
  const float phase = static_cast<float>(frame) * 0.05f;
  for (size_t y = 0; y < window.height; ++y) {
    const float v = static_cast<float>(y) / static_cast<float>(window.height - 1);
    const glm::vec3 left = glm::mix(topLeft, bottomLeft, v);
    const glm::vec3 right = glm::mix(topRight, bottomRight, v);
    for (size_t x = 0; x < window.width; ++x) {
      const float u = static_cast<float>(x) / static_cast<float>(window.width - 1);
      // The wave fades out towards the edges, so the corners keep their own colours.
      const float wave = std::sin(u * 12.0f + v * 6.0f - phase) * std::sin(u * 3.14159f) *
                         std::sin(v * 3.14159f) * 0.25f;
      window.setPixelColour(x, y, pack(glm::mix(left, right, u) + wave));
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
    draw(window, frame);
    window.renderFrame();
  }
  return options.finish(window);
}
