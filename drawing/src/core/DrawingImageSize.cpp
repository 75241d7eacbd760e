// The size rules of frames and images: the pixel counts that may be allocated, and what may be
// saved.

#include "DrawingImageSize.h"

#include <climits>
#include <stdexcept>

#include "DrawingImageError.h"

size_t DrawingImageSize::framePixelCount(const std::string& owner, int width, int height) {
  const long long count = static_cast<long long>(width) * height;
  if (width < 0 || height < 0 || count > static_cast<long long>(kMaxPixels)) {
    throw std::length_error(owner + ": frame of " + std::to_string(width) + " x " +
                            std::to_string(height) + " pixels is not allowed");
  }
  return static_cast<size_t>(count);
}

void DrawingImageSize::check(const std::string& name, unsigned long long width,
                             unsigned long long height) {
  if (width == 0 || height == 0) DrawingImageError::reject(name, "the image has no pixels");
  if (width > kMaxPixels || height > kMaxPixels || width * height > kMaxPixels) {
    DrawingImageError::reject(name,
                              "the image is too large (" + std::to_string(width) + " x " +
                                  std::to_string(height) + " pixels; at most 2147483647 pixels)",
                              DrawingError::Code::tooLarge);
  }
}

bool DrawingImageSize::savable(const DrawingPixelReadView& view) {
  return !view.empty() && view.pixels != nullptr && view.stride >= view.width &&
         view.stride <= static_cast<size_t>(INT_MAX) / 4 &&
         view.height <= static_cast<size_t>(INT_MAX);
}

bool DrawingImageSize::savable(const DrawingLightView& view) {
  return !view.empty() && view.pixels != nullptr && view.stride >= view.width &&
         view.width <= kMaxPixels / view.height;
}
