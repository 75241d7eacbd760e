// The in-memory frame: the window's pixel interface without a window, and sampling.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "CoutCapture.h"
#include "DrawingFrame.h"
#include "DrawingUsageError.h"

namespace {

// Checks the in-memory frame through its public pixel buffer: first reads, writes and refused
// sizes, then nearest-pixel sampling, where the clamping shows in which pixel comes back.
TEST(DrawingFrame, HasTheWindowsPixelInterfaceWithoutAWindow) {
  DrawingFrame frame(4, 3);
  EXPECT_EQ(frame.pixelBuffer, std::vector<uint32_t>(12, 0));
  frame.setPixelColour(3, 2, 0x12345678);
  EXPECT_EQ(frame.getPixelColour(3, 2), 0x12345678u);
  EXPECT_EQ(frame.pixelBuffer.back(), 0x12345678u);
  CoutCapture out;
  // Column 4 is one past the last of 4, and row 3 one past the last of 3. Both calls print a line
  // and flush it once.
  frame.setPixelColour(4, 0, 1);
  EXPECT_EQ(frame.getPixelColour(0, 3), 0xFFFFFFFFu);
  EXPECT_EQ(out.text(), "4,0 not on visible screen area\n0,3 not on visible screen area\n");
  EXPECT_EQ(out.flushes(), 2);
  frame.clearPixels();
  EXPECT_EQ(frame.pixelBuffer, std::vector<uint32_t>(12, 0));
  EXPECT_THROW(DrawingFrame(-1, 4), DrawingUsageError);
  // 65536 * 32768 is 2^31 pixels, one more than a 32-bit signed int holds.
  EXPECT_THROW(DrawingFrame(65536, 32768), DrawingUsageError);
  EXPECT_THROW(DrawingFrame(4, 3, std::vector<uint32_t>(11)), DrawingUsageError);
}

TEST(DrawingFrame, SamplesTheNearestPixelClampedToTheEdges) {
  DrawingFrame texture(4, 2);
  for (size_t i = 0; i < texture.pixelBuffer.size(); ++i) {
    // Each pixel holds its own index, so a sampled value tells which pixel was read.
    texture.pixelBuffer[i] = static_cast<uint32_t>(i);
  }
  struct Case {
    float x, y;
    uint32_t pixel;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The index is row * 4 + column: (0.999, 1.999) drops its fractions to column 0, row 1, pixel 4,
  // and (100, 100) clamps to column 3, row 1, pixel 7.
  for (const Case c :
       {Case{0.5f, 0.5f, 0}, Case{3.99f, 0.2f, 3}, Case{1.0f, 1.0f, 5}, Case{0.999f, 1.999f, 4},
        Case{-7, -1, 0}, Case{100, 100, 7}, Case{4.0f, 0.0f, 3}, Case{nan, nan, 0}}) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    EXPECT_EQ(texture.sample(TexturePoint(c.x, c.y)), c.pixel);
  }
  // An empty frame has no edge pixel to clamp to.
  EXPECT_EQ(DrawingFrame().sample(TexturePoint(0, 0)), 0xFFFFFFFFu);
}

}  // namespace
