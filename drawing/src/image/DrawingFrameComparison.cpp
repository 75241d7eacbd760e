// Comparing two views pixel by pixel within a tolerance, and the picture of where they differ.

#include "DrawingFrameComparison.h"

#include "DrawingUsageError.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace {

// The largest of the red, green and blue differences of two packed pixels.
int channelDifference(uint32_t a, uint32_t b) {
  // Shifts 0, 8 and 16 pick blue, green and red, so alpha is left out: 0xFF102030 against
  // 0x00142030 gives 4, from red alone.
  int largest = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    // Both channels become int before the subtraction; as unsigned values, 0x10 - 0x14 would wrap
    // round.
    const int difference =
        std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF));
    largest = std::max(largest, difference);
  }
  return largest;
}

}  // namespace

// Walks both views row by row, counting the pixels whose largest channel difference exceeds the
// tolerance. With a tolerance of 2, a difference of 2 passes and 3 counts.
DrawingFrameComparison DrawingFrameComparison::compare(const DrawingPixelReadView& expected,
                                                       const DrawingPixelReadView& actual,
                                                       int tolerance, size_t maxDiffering) {
  DrawingFrameComparison result;
  result.expectedWidth_ = expected.width;
  result.expectedHeight_ = expected.height;
  result.actualWidth_ = actual.width;
  result.actualHeight_ = actual.height;
  result.sameSize = expected.width == actual.width && expected.height == actual.height;
  // Pixels of unequal frames cannot be paired, so the result goes back with its sizes filled in
  // and the pixel fields at their initial values.
  if (!result.sameSize) return result;
  for (size_t y = 0; y < expected.height; ++y) {
    const uint32_t* a = expected.row(y);
    const uint32_t* b = actual.row(y);
    for (size_t x = 0; x < expected.width; ++x) {
      const int difference = channelDifference(a[x], b[x]);
      // Taken before the tolerance test, so it also covers differences that are let through.
      result.largestDifference = std::max(result.largestDifference, difference);
      if (difference > tolerance) {
        // Must come before the increment: a count of zero is what marks this pixel as the first
        // one in row order.
        if (result.differingPixels == 0) {
          result.firstX = x;
          result.firstY = y;
        }
        ++result.differingPixels;
      }
    }
  }
  result.matches = result.differingPixels <= maxDiffering;
  return result;
}

// Pixels beyond the tolerance become opaque red; the others show `expected` as a dim grey
// backdrop. Unlike compare, which reports unequal sizes in its result, this rejects them, as there
// is no common picture to draw.
DrawingFrame DrawingFrameComparison::diffPicture(const DrawingPixelReadView& expected,
                                                 const DrawingPixelReadView& actual,
                                                 int tolerance) {
  if (expected.width != actual.width || expected.height != actual.height) {
    DrawingUsageError::reject("diffPicture",
                              "the frames differ in size: " + std::to_string(expected.width) +
                                  " x " + std::to_string(expected.height) + " and " +
                                  std::to_string(actual.width) + " x " +
                                  std::to_string(actual.height),
                              DrawingError::Code::sizeMismatch);
  }
  std::vector<uint32_t> pixels(expected.width * expected.height);
  for (size_t y = 0; y < expected.height; ++y) {
    for (size_t x = 0; x < expected.width; ++x) {
      const uint32_t a = expected.at(x, y);
      uint32_t& out = pixels[y * expected.width + x];
      if (channelDifference(a, actual.at(x, y)) > tolerance) {
        out = 0xFFFF0000u;
      } else {
        // Grey at a quarter of the pixel's brightness, lifted a little so black areas still show.
        const uint32_t luma =
            ((a >> 16 & 0xFF) * 77 + (a >> 8 & 0xFF) * 150 + (a & 0xFF) * 29) >> 8;
        // The luma weights add up to 256, so the shift by 8 brings white back to 255. The grey
        // therefore runs from 32 for black to 32 + 63 = 95 for white, dark enough for the red to
        // stand out.
        const uint32_t grey = 32 + luma / 4;
        out = 0xFF000000u | grey << 16 | grey << 8 | grey;
      }
    }
  }
  return DrawingFrame(expected.width, expected.height, std::move(pixels));
}

std::string DrawingFrameComparison::summary() const {
  if (!sameSize) {
    return "sizes differ: " + std::to_string(expectedWidth_) + " x " +
           std::to_string(expectedHeight_) + " and " + std::to_string(actualWidth_) + " x " +
           std::to_string(actualHeight_);
  }
  // Differences within the tolerance are not counted, so this can be the answer even when
  // largestDifference is above zero.
  if (differingPixels == 0) return "match";
  std::string line =
      std::to_string(differingPixels) + " of " + std::to_string(expectedWidth_ * expectedHeight_) +
      " pixels differ (largest channel difference " + std::to_string(largestDifference) +
      ", first at " + std::to_string(firstX) + "," + std::to_string(firstY) + ")";
  // Reached with a count above zero, so `matches` here means that the count stayed within
  // compare's maxDiffering.
  if (matches) line += ", within what is allowed";
  return line;
}
