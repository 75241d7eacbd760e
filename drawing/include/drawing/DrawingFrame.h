#pragma once

// A frame in memory, without a window: the same pixel interface as DrawingWindow (width,
// height, pixelBuffer of packed 0xAARRGGBB pixels, setPixelColour, getPixelColour, clearPixels,
// the saves), and no SDL start-up: the owning pixel surface, passed wherever a view is taken. For
// programs that only write files, for tests, and for images read from files (textures).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "DrawingPixelView.h"
#include "TexturePoint.h"

class DrawingFrame {
 public:
  size_t width = 0;
  size_t height = 0;
  // width × height pixels; the pixel at column x of row y is element y × width + x.
  std::vector<uint32_t> pixelBuffer;

  DrawingFrame() = default;
  // An all-zero frame. Negative dimensions, or a pixel count above 2147483647, throw
  // DrawingUsageError (tooLarge).
  DrawingFrame(int width, int height);
  // A frame holding the given pixels (for instance a window's: {w.width, w.height,
  // w.pixelBuffer}); throws DrawingUsageError (sizeMismatch) when their number is not
  // width × height.
  DrawingFrame(size_t width, size_t height, std::vector<uint32_t> pixels);

  // As on the window: out-of-range coordinates print "x,y not on visible screen area" and change
  // nothing; getPixelColour then returns 0xFFFFFFFF.
  void setPixelColour(size_t x, size_t y, uint32_t colour);
  uint32_t getPixelColour(size_t x, size_t y) const;
  void clearPixels();

  // As on the window: create or replace the file; true when the whole file was written. A frame
  // of 0 pixels writes no file and returns false in every format.
  bool savePPM(const std::string& filename) const;
  bool saveBMP(const std::string& filename) const;
  bool savePNG(const std::string& filename) const;
  // JPEG at `quality` (1 to 100), alpha dropped; lossy (see DrawingImageFile::saveJPEG).
  bool saveJPEG(const std::string& filename, int quality = 90) const;
  // By the file's extension, in any case: .ppm, .bmp, .png, .jpg or .jpeg (quality 90), or .pfm
  // (linear light, floating point). Any other extension writes nothing and returns false.
  bool save(const std::string& filename) const;

  // Reads a Netpbm (PBM, PGM, PPM, PAM), PNG, BMP, JPEG or TGA file, told apart by its content.
  // Pixels come opaque, or with the file's own alpha. Throws DrawingImageError naming the file and
  // the reason.
  static DrawingFrame read(const std::string& filename);

  // The pixel nearest to a texture point given in pixels ((0.5, 0.5) is the centre of the top-left
  // pixel), clamped to the frame's edges; 0xFFFFFFFF for an empty frame. Never prints.
  uint32_t sample(const TexturePoint& point) const;

  // A view of the pixels, to draw into or to read (empty when pixelBuffer does not hold
  // width × height pixels).
  DrawingPixelView view() { return DrawingPixelView::over(width, height, pixelBuffer); }
  DrawingPixelReadView view() const {
    return DrawingPixelReadView::over(width, height, pixelBuffer);
  }

 private:
  [[gnu::cold, gnu::noinline]] static void reportOutOfRange(size_t x, size_t y);
};

inline void DrawingFrame::setPixelColour(size_t x, size_t y, uint32_t colour) {
  if (x >= width || y >= height) {
    reportOutOfRange(x, y);
    return;
  }
  pixelBuffer[y * width + x] = colour;
}

inline uint32_t DrawingFrame::getPixelColour(size_t x, size_t y) const {
  if (x >= width || y >= height) {
    reportOutOfRange(x, y);
    return 0xFFFFFFFF;
  }
  return pixelBuffer[y * width + x];
}
