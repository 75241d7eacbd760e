#pragma once

// One depth a pixel, for DrawingCanvas's triangle fill: a pixel is drawn only where the
// triangle's depth there is greater than what the buffer holds, and the buffer then keeps it.
// Depth grows towards the viewer (1 / distance, as a pinhole projection gives it, which also
// interpolates linearly across the screen); a cleared buffer holds 0, infinitely far away.

#include <cstddef>
#include <vector>

class DrawingDepthBuffer {
 public:
  DrawingDepthBuffer() = default;
  // width × height depths of 0. A pixel count above 2147483647 throws
  // DrawingUsageError (tooLarge).
  DrawingDepthBuffer(size_t width, size_t height);

  size_t width() const { return width_; }
  size_t height() const { return height_; }
  // Every depth back to 0 (before each frame).
  void clear();
  // The depth at (x, y); coordinates must be inside.
  float& at(size_t x, size_t y) { return depths_[y * width_ + x]; }
  float at(size_t x, size_t y) const { return depths_[y * width_ + x]; }

 private:
  size_t width_ = 0;
  size_t height_ = 0;
  std::vector<float> depths_;
};
