// The frame in memory: construction, its reads and saves.

#include "DrawingFrame.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>
#include <utility>

#include "DrawingImageFile.h"
#include "DrawingImageSize.h"
#include "DrawingOutOfRange.h"
#include "DrawingUsageError.h"

// The signed sizes reach framePixelCount before they are cast, since a negative int cast to size_t
// would wrap to a huge number. The buffer starts as zeros, which is transparent black.
DrawingFrame::DrawingFrame(int w, int h) {
  pixelBuffer.assign(DrawingImageSize::framePixelCount("DrawingFrame", w, h), 0);
  width = static_cast<size_t>(w);
  height = static_cast<size_t>(h);
}

// Takes over the caller's pixels without copying them. The check reads pixelBuffer because
// `pixels` has already been moved from. The division guards the product: with a 64-bit size_t,
// 2^32 x 2^32 would wrap to 0 and match an empty buffer. Testing w for zero first avoids dividing
// by it.
DrawingFrame::DrawingFrame(size_t w, size_t h, std::vector<uint32_t> pixels)
    : width(w), height(h), pixelBuffer(std::move(pixels)) {
  if ((w != 0 && h > SIZE_MAX / w) || w * h != pixelBuffer.size()) {
    DrawingUsageError::reject("DrawingFrame",
                              std::to_string(pixelBuffer.size()) +
                                  " pixels do not make a frame of " + std::to_string(w) + " x " +
                                  std::to_string(h),
                              DrawingError::Code::sizeMismatch);
  }
}

void DrawingFrame::clearPixels() {
  std::fill(pixelBuffer.begin(), pixelBuffer.end(), 0u);
}

void DrawingFrame::reportOutOfRange(size_t x, size_t y) {
  DrawingOutOfRange::report(x, y);
}

bool DrawingFrame::savePPM(const std::string& filename) const {
  return DrawingImageFile::savePPM(view(), filename);
}

bool DrawingFrame::saveBMP(const std::string& filename) const {
  return DrawingImageFile::saveBMP(view(), filename);
}

bool DrawingFrame::saveJPEG(const std::string& filename, int quality) const {
  return DrawingImageFile::saveJPEG(view(), filename, quality);
}

bool DrawingFrame::savePNG(const std::string& filename) const {
  return DrawingImageFile::savePNG(view(), filename);
}

DrawingFrame DrawingFrame::read(const std::string& filename) {
  DrawingImagePixels image = DrawingImageFile::read(filename);
  return DrawingFrame(image.width, image.height, std::move(image.pixels));
}

// The point is in pixels, not in 0 to 1, and is limited to the frame. In a row of 4, 2.7 gives
// pixel 2, -0.5 gives 0 and 9.3 gives 3. An empty frame gives opaque white.
uint32_t DrawingFrame::sample(const TexturePoint& point) const {
  if (pixelBuffer.empty()) return 0xFFFFFFFF;
  const auto nearest = [](float coordinate, size_t size) {
    const float index = std::floor(coordinate);  // NaN compares false below and lands on 0
    if (!(index > 0)) return size_t{0};
    // Compared as floats before the cast, because converting a float too large for size_t is
    // undefined; infinity ends here too.
    if (index >= static_cast<float>(size - 1)) return size - 1;
    return static_cast<size_t>(index);
  };
  return pixelBuffer[nearest(point.y, height) * width + nearest(point.x, width)];
}

bool DrawingFrame::save(const std::string& filename) const {
  return DrawingImageFile::save(view(), filename);
}
