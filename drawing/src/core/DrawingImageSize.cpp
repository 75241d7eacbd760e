// The size rules of frames and images: the pixel counts that may be allocated, and what may be
// saved.

#include "DrawingImageSize.h"

#include <climits>
#include <optional>
#include <stdexcept>
#include "DrawingFailureRecord.h"

#include "DrawingImageError.h"
#include "DrawingUsageError.h"

namespace {

// The pixel count, when a frame of that size is allowed.
std::optional<size_t> pixelCount(int width, int height) {
  // Widened before the multiplication: 65536 x 65536 is 4294967296 here, where a 32-bit product
  // could not hold it.
  const long long count = static_cast<long long>(width) * height;
  // The signs are tested apart from the product, as -2 x -3 gives a harmless-looking 6.
  if (width < 0 || height < 0 || count > static_cast<long long>(DrawingImageSize::kMaxPixels)) {
    return std::nullopt;
  }
  return static_cast<size_t>(count);
}

std::string notAllowed(int width, int height) {
  return "frame of " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels is not allowed";
}

}  // namespace

size_t DrawingImageSize::framePixelCount(const std::string& owner, int width, int height) {
  const std::optional<size_t> count = pixelCount(width, height);
  if (!count) {
    // Throws, so the count read below is there whenever that line is reached.
    DrawingUsageError::reject(owner, notAllowed(width, height), DrawingError::Code::tooLarge);
  }
  return *count;
}

size_t DrawingImageSize::windowPixelCount(const std::string& owner, int width, int height) {
  const std::optional<size_t> count = pixelCount(width, height);
  if (!count) throw std::length_error(owner + ": " + notAllowed(width, height));
  return *count;
}

void DrawingImageSize::check(const std::string& name, unsigned long long width,
                             unsigned long long height) {
  if (width == 0 || height == 0) DrawingImageError::reject(name, "the image has no pixels");
  // Each side is bounded before the product is formed, so the product stays below 2^62 and cannot
  // wrap. Without that, 2^32 x 2^32 would wrap to 0 in 64 bits and pass.
  if (width > kMaxPixels || height > kMaxPixels || width * height > kMaxPixels) {
    DrawingImageError::reject(name,
                              "the image is too large (" + std::to_string(width) + " x " +
                                  std::to_string(height) + " pixels; at most 2147483647 pixels)",
                              DrawingError::Code::tooLarge);
  }
}

bool DrawingImageSize::savable(const DrawingPixelReadView& view) {
  // A pixel takes 4 bytes, so a stride of up to 536870911 pixels keeps the row's byte count within
  // an int. The width needs no bound of its own, as it is at most the stride.
  return !view.empty() && view.pixels != nullptr && view.stride >= view.width &&
         view.stride <= static_cast<size_t>(INT_MAX) / 4 &&
         view.height <= static_cast<size_t>(INT_MAX);
}

bool DrawingImageSize::savable(const DrawingLightView& view) {
  // Dividing avoids a product that could overflow; the empty() test has to come first to keep the
  // divisor from being zero. For 50000 x 50000 the quotient is 42949, so the view is refused.
  return !view.empty() && view.pixels != nullptr && view.stride >= view.width &&
         view.width <= kMaxPixels / view.height;
}

namespace {

template <typename View>
bool recordUnsavable(const View& view, const std::string& filename) {
  // The text is built inside record(), which calls the lambda only if no failure is recorded yet
  // and catches what it throws. The result is false either way, which the savable() overloads
  // below return as their answer.
  return DrawingFailureRecord::record(DrawingError::Code::badArgument, filename, [&] {
    return "a view of " + std::to_string(view.width) + " x " + std::to_string(view.height) +
           " (rows " + std::to_string(view.stride) + " pixels apart) cannot be written" +
           (view.empty() ? ": it has no pixels" : "");
  });
}

}  // namespace

bool DrawingImageSize::savable(const DrawingPixelReadView& view, const std::string& filename) {
  return savable(view) || recordUnsavable(view, filename);
}

bool DrawingImageSize::savable(const DrawingLightView& view, const std::string& filename) {
  return savable(view) || recordUnsavable(view, filename);
}
