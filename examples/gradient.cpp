// Colour interpolation across the frame: each pixel blends the four corner colours by its
// position, the classic first exercise of CPU graphics.

#include <cstdint>

#include <glm/glm.hpp>

#include <drawing/Colour.h>
#include <drawing/DrawingScaledWindow.h>

#include "ExampleOptions.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

void draw(DrawingWindow& window) {
  const glm::vec3 topLeft(1, 0, 0), topRight(1, 1, 0), bottomLeft(0, 0, 1), bottomRight(0, 1, 0);
  for (size_t y = 0; y < window.height; ++y) {
    // Dividing by height - 1 makes the last row reach the bottom colours exactly: of 240 rows, row
    // 239 gives v = 1. The height must be at least 2, or this divides zero by zero.
    const float v = static_cast<float>(y) / static_cast<float>(window.height - 1);
    // The two edge colours depend on y alone, so they are mixed once a row and the inner loop
    // blends only between them.
    const glm::vec3 left = glm::mix(topLeft, bottomLeft, v);
    const glm::vec3 right = glm::mix(topRight, bottomRight, v);
    for (size_t x = 0; x < window.width; ++x) {
      const float u = static_cast<float>(x) / static_cast<float>(window.width - 1);
      const glm::vec3 colour = glm::mix(left, right, u);
      window.setPixelColour(x, y, Colour::packUnit(colour.r, colour.g, colour.b));
    }
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  ExampleOptions options = ExampleOptions::parse(argc, argv);
  DrawingScaledWindow window(kWidth, kHeight, options.scale);
  for (long frame = 0; options.keepGoing(frame); ++frame) {
    // Comes first in the frame: the first call opens a GIF or video recording, which endFrame then
    // adds to.
    options.takeInput(window);
    draw(window);
    options.present(window);
    options.endFrame(window);
  }
  return options.finish(window);
}
