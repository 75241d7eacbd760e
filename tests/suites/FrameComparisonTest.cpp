// Comparing frames for golden-image tests: counts within a tolerance, the summary, the diff
// picture.

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "DrawingFrame.h"
#include "DrawingFrameComparison.h"
#include "DrawingUsageError.h"

namespace {

TEST(FrameComparison, CountsDifferingPixelsWithinTheTolerance) {
  DrawingFrame expected(10, 10);
  for (uint32_t& pixel : expected.pixelBuffer) pixel = 0xFF808080;
  DrawingFrame actual = expected;
  actual.setPixelColour(3, 4, 0xFF808090);  // blue off by 16
  actual.setPixelColour(9, 9, 0xFF800080);  // green off by 128
  actual.setPixelColour(0, 0, 0x00808080);  // alpha only: not a difference
  struct Case {
    int tolerance;
    size_t maxDiffering;
    size_t differing;
    bool matches;
  };
  for (const Case c : {Case{0, 0, 2, false}, Case{16, 0, 1, false}, Case{16, 1, 1, true},
                       Case{128, 0, 0, true}, Case{0, 2, 2, true}}) {
    SCOPED_TRACE(std::to_string(c.tolerance) + " " + std::to_string(c.maxDiffering));
    const DrawingFrameComparison result =
        DrawingFrameComparison::compare(expected, actual, c.tolerance, c.maxDiffering);
    EXPECT_TRUE(result.sameSize);
    EXPECT_EQ(result.differingPixels, c.differing);
    EXPECT_EQ(result.largestDifference, 128);
    EXPECT_EQ(result.matches, c.matches);
  }
  const DrawingFrameComparison strict = DrawingFrameComparison::compare(expected, actual);
  EXPECT_EQ(strict.firstX, 3u);
  EXPECT_EQ(strict.firstY, 4u);
  EXPECT_EQ(strict.summary(),
            "2 of 100 pixels differ (largest channel difference 128, first at 3,4)");

  const DrawingFrame diff = DrawingFrameComparison::diffPicture(expected, actual, 16);
  EXPECT_EQ(diff.getPixelColour(9, 9), 0xFFFF0000u);
  EXPECT_NE(diff.getPixelColour(3, 4), 0xFFFF0000u);
  // A matching pixel is its grey at a quarter of its brightness, lifted by 32: mid grey (128)
  // is 64.
  EXPECT_EQ(diff.getPixelColour(0, 0), 0xFF404040u);

  const DrawingFrameComparison sizes =
      DrawingFrameComparison::compare(expected, DrawingFrame(10, 9));
  EXPECT_FALSE(sizes.matches);
  EXPECT_EQ(sizes.summary(), "sizes differ: 10 x 10 and 10 x 9");
  EXPECT_THROW(DrawingFrameComparison::diffPicture(expected, DrawingFrame(10, 9)),
               DrawingUsageError);
}

}  // namespace
