#pragma once

// A view of pixels someone else owns: width × height pixels, rows `stride` pixels apart, row 0 at
// the top. What text, resolving light, saving, comparing, sampling and drawing take, whatever
// holds the pixels (a window, a DrawingFrame, a part of either, the caller's own memory).
// DrawingPixelView is 8-bit packed 0xAARRGGBB pixels to write; DrawingPixelReadView the same to
// read only; DrawingLightView linear light at 32-bit floating point. A view made from a frame
// whose pixelBuffer does not hold width × height pixels is empty (0 × 0).

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

// Linear red, green and blue light, as the float views and the light files hold it.
struct DrawingLinearRgb {
  float red = 0;
  float green = 0;
  float blue = 0;
};

template <typename Pixel>
struct DrawingPixelSpan {
  size_t width = 0;
  size_t height = 0;
  size_t stride = 0;  // pixels from the start of one row to the start of the next (≥ width)
  Pixel* pixels = nullptr;

  DrawingPixelSpan() = default;
  DrawingPixelSpan(size_t width, size_t height, size_t stride, Pixel* pixels)
      : width(width), height(height), stride(stride), pixels(pixels) {}
  // A writable view reads as well.
  template <typename Other, typename = std::enable_if_t<std::is_same_v<const Other, Pixel> &&
                                                        !std::is_same_v<Other, Pixel>>>
  DrawingPixelSpan(const DrawingPixelSpan<Other>& other)  // NOLINT(google-explicit-constructor)
      : width(other.width), height(other.height), stride(other.stride), pixels(other.pixels) {}

  // The view of anything with width, height and a pixelBuffer (a window, a frame), so that these
  // can be passed wherever a view is taken.
  template <typename Frame, typename = std::enable_if_t<std::is_convertible_v<
                                decltype(std::declval<Frame&>().pixelBuffer.data()), Pixel*>>>
  DrawingPixelSpan(
      Frame&& frame)  // NOLINT(google-explicit-constructor, bugprone-forwarding-reference-overload)
      : DrawingPixelSpan(over(frame.width, frame.height, frame.pixelBuffer)) {}

  // The contiguous width × height pixels of a vector; empty when the vector holds another count.
  template <typename Vector>
  static DrawingPixelSpan over(size_t width, size_t height, Vector& pixels) {
    if (width == 0 || height == 0 || pixels.size() / width != height ||
        pixels.size() % width != 0) {
      return {};
    }
    return {width, height, width, pixels.data()};
  }
  bool empty() const { return width == 0 || height == 0; }
  Pixel* row(size_t y) const { return pixels + y * stride; }
  Pixel& at(size_t x, size_t y) const { return pixels[y * stride + x]; }
  // The part of this view from (x, y), width × height pixels, cut at the view's edges.
  DrawingPixelSpan part(size_t x, size_t y, size_t partWidth, size_t partHeight) const {
    if (x >= width || y >= height) return {};
    const size_t w = partWidth < width - x ? partWidth : width - x;
    const size_t h = partHeight < height - y ? partHeight : height - y;
    return {w, h, stride, pixels + y * stride + x};
  }
};

using DrawingPixelView = DrawingPixelSpan<uint32_t>;
using DrawingPixelReadView = DrawingPixelSpan<const uint32_t>;
using DrawingLightView = DrawingPixelSpan<const DrawingLinearRgb>;

// What a reader gives: width × height pixels, rows from the top, owned.
template <typename Pixel>
struct DrawingPixelGrid {
  size_t width = 0;
  size_t height = 0;
  std::vector<Pixel> pixels;

  DrawingPixelSpan<const Pixel> view() const { return {width, height, width, pixels.data()}; }
};

using DrawingImagePixels = DrawingPixelGrid<uint32_t>;
using DrawingLightPixels = DrawingPixelGrid<DrawingLinearRgb>;
