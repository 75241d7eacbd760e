// The depth buffer's storage and clearing.

#include "DrawingDepthBuffer.h"

#include <algorithm>
#include <stdexcept>

#include "DrawingImageSize.h"
#include "DrawingUsageError.h"

// Holds one float per pixel, with the pixel count checked before anything is allocated;
// construction and clear() both leave every depth at 0.
DrawingDepthBuffer::DrawingDepthBuffer(size_t width, size_t height)
    : width_(width), height_(height) {
  // Dividing the limit avoids overflow in width * height, and the zero test guards the division:
  // width 65536 allows height 32767, so 32768 is rejected.
  if (width != 0 && height > DrawingImageSize::kMaxPixels / width) {
    DrawingUsageError::reject("DrawingDepthBuffer",
                              "a depth buffer of " + std::to_string(width) + " x " +
                                  std::to_string(height) + " is more than 2147483647 pixels",
                              DrawingError::Code::tooLarge);
  }
  depths_.assign(width * height, 0.0f);
}

void DrawingDepthBuffer::clear() {
  std::fill(depths_.begin(), depths_.end(), 0.0f);
}
