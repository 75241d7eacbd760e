// The depth buffer's storage and clearing.

#include "DrawingDepthBuffer.h"

#include <algorithm>
#include <stdexcept>

#include "DrawingImageSize.h"

DrawingDepthBuffer::DrawingDepthBuffer(size_t width, size_t height)
    : width_(width), height_(height) {
  if (width != 0 && height > DrawingImageSize::kMaxPixels / width) {
    throw std::length_error("a depth buffer of more than 2147483647 pixels");
  }
  depths_.assign(width * height, 0.0f);
}

void DrawingDepthBuffer::clear() {
  std::fill(depths_.begin(), depths_.end(), 0.0f);
}
