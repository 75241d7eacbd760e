// The one pixel surface: a view of part of a frame (rows `stride` pixels apart, not `width`) is
// taken by every writer, the comparison, the sampler, text and resolving light exactly as a frame
// holding the same pixels would be, and nothing outside the part is read or written.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "DrawingFrame.h"
#include "DrawingFrameComparison.h"
#include "DrawingImageFile.h"
#include "DrawingLightFrame.h"
#include "DrawingPixelView.h"
#include "DrawingPngEncoder.h"
#include "DrawingText.h"
#include "DrawingTextureSampler.h"
#include "DrawingUsageError.h"
#include "ImageTestSupport.h"
#include "TempDir.h"

namespace {

// The pixels of `view` copied into a frame of their own.
DrawingFrame copyOf(const DrawingPixelReadView& view) {
  DrawingFrame copy(static_cast<int>(view.width), static_cast<int>(view.height));
  for (size_t y = 0; y < view.height; ++y) {
    for (size_t x = 0; x < view.width; ++x) copy.pixelBuffer[y * view.width + x] = view.at(x, y);
  }
  return copy;
}

TEST(PixelView, APartOfAFrameIsSavedAsTheSamePixelsInEveryFormat) {
  TempDir dir;
  const DrawingFrame frame = randomFrame(40, 30, 70);
  const DrawingPixelReadView part = frame.view().part(5, 7, 20, 10);
  ASSERT_EQ(part.stride, 40u);
  const DrawingFrame expected = copyOf(part);
  for (const std::string format : {"ppm", "png", "bmp", "pfm"}) {
    SCOPED_TRACE(format);
    const std::string fromPart = dir / ("part." + format), fromCopy = dir / ("copy." + format);
    ASSERT_TRUE(DrawingImageFile::save(part, fromPart));
    ASSERT_TRUE(expected.save(fromCopy));
    if (format == "pfm") {
      EXPECT_EQ(DrawingLightFrame::read(fromPart).resolve().pixelBuffer,
                DrawingLightFrame::read(fromCopy).resolve().pixelBuffer);
    } else {
      EXPECT_EQ(DrawingFrame::read(fromPart).pixelBuffer, DrawingFrame::read(fromCopy).pixelBuffer);
    }
  }
  EXPECT_EQ(DrawingPngEncoder::encode(part, 2), DrawingPngEncoder::encode(expected, 2));
}

TEST(PixelView, ComparingAndSamplingAPartSeeOnlyThePart) {
  const DrawingFrame frame = randomFrame(40, 30, 70);
  const DrawingPixelReadView part = frame.view().part(30, 20, 50, 50);  // cut at the edges
  EXPECT_EQ(part.width, 10u);
  EXPECT_EQ(part.height, 10u);
  const DrawingFrame copy = copyOf(part);
  EXPECT_TRUE(DrawingFrameComparison::compare(part, copy).matches);
  EXPECT_FALSE(DrawingFrameComparison::compare(frame.view().part(0, 0, 10, 10), copy).matches);
  const DrawingTextureSampler sampler(DrawingTextureSampler::Wrap::clamp,
                                      DrawingTextureSampler::Filter::nearest);
  for (const float u : {0.0f, 0.31f, 0.99f}) {
    for (const float v : {0.0f, 0.52f, 1.0f}) {
      EXPECT_EQ(sampler.sample(part, u, v), sampler.sample(copy, u, v)) << u << ", " << v;
    }
  }
}

TEST(PixelView, TextAndLightWrittenIntoAPartLeaveTheRestAsItWas) {
  DrawingFrame frame = randomFrame(60, 40, 100);
  const DrawingFrame before = frame;
  DrawingFrame alone = copyOf(frame.view().part(10, 5, 40, 30));
  const DrawingPixelView part = frame.view().part(10, 5, 40, 30);

  DrawingText text;
  text.draw(part, 2, 3, "Ag", 20, 0xFFFFFFFF);
  text.draw(alone, 2, 3, "Ag", 20, 0xFFFFFFFF);
  EXPECT_TRUE(DrawingFrameComparison::compare(part, alone).matches);

  DrawingLightFrame light(40, 30);
  for (size_t y = 0; y < 30; ++y) light.addSample(7, y, glm::vec3(0.5f, 0.25f, 1.0f));
  light.resolveInto(part);
  light.resolveInto(alone);
  EXPECT_TRUE(DrawingFrameComparison::compare(part, alone).matches);
  EXPECT_THROW(light.resolveInto(frame.view().part(0, 0, 40, 29)), DrawingUsageError);

  for (size_t y = 0; y < 40; ++y) {
    for (size_t x = 0; x < 60; ++x) {
      if (x >= 10 && x < 50 && y >= 5 && y < 35) continue;
      ASSERT_EQ(frame.getPixelColour(x, y), before.getPixelColour(x, y)) << x << "," << y;
    }
  }
}

// Rows may be as far apart as a 32-bit row pitch in bytes can say (INT_MAX / 4 pixels): a view of
// one row that far from the next is saved by every writer, and one a pixel further is refused.
TEST(PixelView, RowsAsFarApartAsAPitchCanSayAreSavedAndNoFurther) {
  TempDir dir;
  const uint32_t pixel = 0xFF336699;
  const size_t farthest = static_cast<size_t>(INT_MAX) / 4;
  for (const std::string format : {"ppm", "png", "bmp", "jpg", "pfm"}) {
    SCOPED_TRACE(format);
    const std::string file = dir / ("far." + format);
    EXPECT_TRUE(DrawingImageFile::save(DrawingPixelReadView(1, 1, farthest, &pixel), file));
    if (format == "ppm" || format == "png" || format == "bmp") {
      EXPECT_EQ(DrawingFrame::read(file).pixelBuffer, std::vector<uint32_t>{pixel});
    }
    const std::string tooFar = dir / ("too-far." + format);
    EXPECT_FALSE(DrawingImageFile::save(DrawingPixelReadView(1, 1, farthest + 1, &pixel), tooFar));
    EXPECT_FALSE(std::filesystem::exists(tooFar));
  }
}

// A frame whose pixelBuffer no longer holds width × height pixels gives an empty view: nothing
// reads past its end, and it is saved by no writer.
TEST(PixelView, AFrameWhosePixelsDoNotMatchItsSizeGivesAnEmptyView) {
  TempDir dir;
  DrawingFrame frame = randomFrame(8, 8, 16);
  frame.pixelBuffer.resize(60);
  EXPECT_TRUE(frame.view().empty());
  EXPECT_FALSE(frame.save(dir / "short.png"));
  EXPECT_FALSE(frame.save(dir / "short.pfm"));
  EXPECT_TRUE(DrawingPngEncoder::encode(frame).empty());
}

}  // namespace
