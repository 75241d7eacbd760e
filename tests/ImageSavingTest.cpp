// Saving frames, in every format: the files decode to the frame's pixels with decoders that are
// not ours (libpng, netpbm, pngcheck), the window and the frame write the same bytes, what is
// saved reads back, and a frame of no pixels is saved by none. The PNG encoder on random frames of
// many shapes and kinds, on its vectorised path, its portable one and two threads.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "DrawingFrame.h"
#include "DrawingImageFile.h"
#include "DrawingPngEncoder.h"
#include "DrawingWindow.h"
#include "ImageTestSupport.h"
#include "TempDir.h"
#include "TestFiles.h"

namespace {

// Each test builds frames with seeded random pixels, saves or encodes them, and compares what a
// reader gives back with the pixels that went in. The ImageFiles tests go through files in the
// fixture's folder, while the PngEncoder tests call the encoder directly on an array from
// makePixels. Expected pixels are adjusted first to what the reader can know: alpha cleared for
// pngtopnm and libpng, set to 0xFF for PPM and PNG read by the library, and left alone for BMP.
// Seeds come from the size, a constant or a counter, so a failure repeats with the same pixels.
TEST_F(ImageFiles, PngDecodesToTheFramesColoursWithIndependentReaders) {
  SKIP_WITHOUT_LINUX_TOOLS();
  for (const auto& [width, height] :
       {std::pair<size_t, size_t>{1, 1}, {97, 61}, {640, 3}, {2, 500}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    const DrawingFrame frame = randomFrame(width, height, static_cast<uint32_t>(width * height));
    const TempPath path = dir / "frame.png";
    ASSERT_TRUE(frame.savePNG(path));
    // pngcheck looks at the file's structure and chunk checksums, which equal pixels from a
    // decoder would not prove on their own.
    const ChildResult check = runChild({"pngcheck", "-q", path.string()});
    EXPECT_EQ(check.exitStatus, 0) << check.out << check.err;
    const ChildResult decoded = runChild({"pngtopnm", path.string()});
    ASSERT_EQ(decoded.exitStatus, 0) << decoded.err;
    const Image image = parsePpm(decoded.out);
    EXPECT_EQ(image.width, width);
    // Vectors of different lengths are unequal, so with the width already checked a missing or
    // extra row fails here too.
    EXPECT_EQ(image.pixels, withoutAlpha(frame.pixelBuffer));
  }
}

TEST_F(ImageFiles, TheWindowAndTheFrameWriteTheSameBytes) {
  DrawingWindow window(64, 48, false);
  const DrawingFrame frame = randomFrame(64, 48, 9);
  // The whole buffer is copied, alpha included, because BMP writes the alpha bytes and they have
  // to match as well.
  window.pixelBuffer = frame.pixelBuffer;
  for (const std::string format : {"ppm", "bmp", "png"}) {
    SCOPED_TRACE(format);
    const TempPath fromWindow = dir / ("window." + format), fromFrame = dir / ("frame." + format);
    const bool savedWindow = format == "ppm"   ? window.savePPM(fromWindow)
                             : format == "bmp" ? window.saveBMP(fromWindow)
                                               : window.savePNG(fromWindow);
    const bool savedFrame = format == "ppm"   ? frame.savePPM(fromFrame)
                            : format == "bmp" ? frame.saveBMP(fromFrame)
                                              : frame.savePNG(fromFrame);
    // Stops before the comparison, which means something only when both files were written.
    ASSERT_TRUE(savedWindow && savedFrame);
    EXPECT_EQ(readFile(fromWindow), readFile(fromFrame));
  }
}

// Every file the library writes reads back to its pixels (alpha where the format keeps it).
// Sizes around the readers' and writers' vector widths (4, 8, 16, 32 bytes or pixels), from the
// file and from memory.
TEST_F(ImageFiles, WhatIsSavedReadsBack) {
  // Widths 7, 8 and 9 fall just below, on and just above a block of eight, and 1 x 33 has rows too
  // short for any block.
  for (const auto& [width, height] : {std::pair<size_t, size_t>{37, 23},
                                      {1, 1},
                                      {3, 3},
                                      {7, 1},
                                      {8, 1},
                                      {9, 1},
                                      {17, 5},
                                      {1, 33},
                                      {100, 1}}) {
    const DrawingFrame frame = randomFrame(width, height, static_cast<uint32_t>(width + height));
    for (const std::string format : {"ppm", "bmp", "png"}) {
      SCOPED_TRACE(format + " " + std::to_string(width) + " x " + std::to_string(height));
      const TempPath path = dir / ("frame." + format);
      ASSERT_TRUE(format == "ppm"   ? frame.savePPM(path)
                  : format == "bmp" ? frame.saveBMP(path)
                                    : frame.savePNG(path));
      // A pixel 0x12345678 is expected back unchanged from BMP, but as 0xFF345678 from PPM and
      // PNG.
      const std::vector<uint32_t> expected =
          format == "bmp" ? frame.pixelBuffer : opaque(frame.pixelBuffer);
      const DrawingFrame read = DrawingFrame::read(path);
      // The size is checked before the pixels because 8 x 1 and 1 x 8 frames could hold the same
      // list.
      ASSERT_EQ(read.width, width);
      ASSERT_EQ(read.height, height);
      EXPECT_EQ(read.pixelBuffer, expected);
      // The same bytes without a path: "memory" has no extension, so the format has to be told
      // from the content.
      EXPECT_EQ(DrawingImageFile::decode(readFile(path), "memory").pixels, expected);
    }
  }
}

// A frame without pixels is saved by no format: false and no file, as every reader (the
// library's own too) refuses an image of no pixels.
TEST_F(ImageFiles, AFrameWithoutPixelsIsSavedByNoFormat) {
  // Both sides zero, then each alone: a check of only one side would let one of these through.
  for (const auto& [width, height] : {std::pair<int, int>{0, 0}, {0, 5}, {5, 0}}) {
    const DrawingFrame empty(width, height);
    for (const std::string format : {"ppm", "bmp", "png"}) {
      SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + " " + format);
      const TempPath path = dir / ("empty." + format);
      EXPECT_FALSE(format == "ppm"   ? empty.savePPM(path)
                   : format == "bmp" ? empty.saveBMP(path)
                                     : empty.savePNG(path));
      EXPECT_FALSE(fs::exists(path));
    }
  }
}

// Patterns that compress very differently, from noise to a single colour. The trace prints the
// value as a number, 0 for Noise up to 4 for Mix, so reordering them changes what a failure
// message means.
enum class Kind { Noise, Flat, Gradient, RepeatedRows, Mix };

// Fills the pixels row by row, left to right. RepeatedRows and Mix copy pixels already written, so
// the order of the loops matters.
std::vector<uint32_t> makePixels(size_t width, size_t height, Kind kind, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint32_t> pixels(width * height);
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < width; ++x) {
      uint32_t& pixel = pixels[y * width + x];
      switch (kind) {
        case Kind::Noise:
          pixel = static_cast<uint32_t>(random());
          break;
        case Kind::Flat:
          pixel = 0x00A0B0C0;
          break;
        case Kind::Gradient:
          // Both channels wrap at 256: at x = 100, y = 60 each product is 300, which leaves 44, so
          // the pixel is 0x002C2C40.
          pixel = static_cast<uint32_t>((x * 3) % 256 << 16 | (y * 5) % 256 << 8 | 0x40);
          break;
        case Kind::RepeatedRows:
          // Row 0 is a multiple of 3 and therefore random, so y - 1 is never taken below zero.
          // Rows 1 and 2 then repeat row 0, and row 3 starts afresh.
          pixel = y % 3 == 0 ? static_cast<uint32_t>(random()) : pixels[(y - 1) * width + x];
          break;
        case Kind::Mix:
          // Runs of random length of one colour, some of them noise, some zeros.
          if (x == 0 || random() % 9 == 0) {
            // The first column has no left neighbour to copy, so it comes here without drawing a
            // number for the test.
            pixel = random() % 3 == 0 ? 0 : static_cast<uint32_t>(random());
          } else {
            // Past the first column a pixel copies its neighbour with a chance of about 8/9 x 3/4,
            // or two in three.
            pixel = random() % 4 == 0 ? static_cast<uint32_t>(random()) : pixels[y * width + x - 1];
          }
          break;
      }
    }
  }
  return pixels;
}

// The image libpng decodes from the bytes, as 0x00RRGGBB; empty when it refuses them.
std::vector<uint32_t> decodeWithLibpng(const std::vector<unsigned char>& png, size_t& width,
                                       size_t& height) {
  // libpng's simplified reader needs the structure zeroed and its version set before the first
  // call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) return {};
  // Asks for three 8-bit channels whatever the file holds. It has to be set before PNG_IMAGE_SIZE,
  // which works out the buffer's size from it.
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows packed without gaps, as the loop below expects. The caller's
  // width and height are untouched on failure.
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return {};
  width = image.width;
  height = image.height;
  std::vector<uint32_t> pixels(rgb.size() / 3);
  for (size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
  }
  return pixels;
}

TEST(PngEncoder, RandomFramesDecodeExactlyWithLibpngAndPngcheck) {
  // 13 sizes by 5 kinds make 65 frames, with seeds 1 to 65. Some have a single row, fewer than the
  // two threads asked for below.
  const std::vector<std::pair<size_t, size_t>> sizes = {
      {1, 1},   {2, 1},   {1, 2},   {3, 3},    {4, 1},   {7, 5},   {1, 300},
      {300, 1}, {257, 3}, {33, 97}, {1000, 2}, {86, 40}, {5, 1000}};
  const Kind kinds[] = {Kind::Noise, Kind::Flat, Kind::Gradient, Kind::RepeatedRows, Kind::Mix};
  TempDir dir;
  uint32_t seed = 1;
  for (const auto& [width, height] : sizes) {
    for (const Kind kind : kinds) {
      SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + ", kind " +
                   std::to_string(static_cast<int>(kind)));
      const std::vector<uint32_t> pixels = makePixels(width, height, kind, seed++);
      std::vector<uint32_t> expected(pixels);
      for (uint32_t& pixel : expected) pixel &= 0x00FFFFFF;  // alpha is dropped

      const auto fastest = DrawingPngEncoder::encode({width, height, width, pixels.data()});
      const auto portable = DrawingPngEncoder::encode({width, height, width, pixels.data()}, 1,
                                                      DrawingPngEncoder::Path::Portable);
      const auto threaded = DrawingPngEncoder::encode({width, height, width, pixels.data()}, 2);
      // Equal bytes also cover the portable result, so only the other two are decoded below.
      EXPECT_EQ(fastest, portable) << "the two paths give different bytes";
      for (const auto* png : {&fastest, &threaded}) {
        size_t decodedWidth = 0, decodedHeight = 0;
        // A refused file gives an empty vector, which cannot equal expected, as every size here
        // has at least one pixel.
        EXPECT_EQ(decodeWithLibpng(*png, decodedWidth, decodedHeight), expected);
        EXPECT_EQ(decodedWidth, width);
        EXPECT_EQ(decodedHeight, height);
      }
      // The libpng checks above run everywhere; only the pngcheck step depends on the tools.
      if (!kLinuxTools) continue;
      const auto path = dir / "frame.png";
      // The stream is a temporary, closed at the end of this statement, so the file is complete
      // before pngcheck opens it.
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(threaded.data()),
                 static_cast<std::streamsize>(threaded.size()));
      const ChildResult check = runChild({"pngcheck", "-q", path.string()});
      EXPECT_EQ(check.exitStatus, 0) << check.out << check.err;
    }
  }
}

TEST(PngEncoder, RefusesFramesWithoutPixels) {
  // A real address, so that the refusal comes from the zero side and not from a null pointer.
  const uint32_t pixel = 0;
  EXPECT_TRUE(DrawingPngEncoder::encode({0, 5, 0, &pixel}).empty());
  EXPECT_TRUE(DrawingPngEncoder::encode({5, 0, 5, &pixel}).empty());
}

}  // namespace
