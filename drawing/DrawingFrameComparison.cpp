/*
 * Compares two frames pixel by pixel and reports the result as counts, as a picture or as a line
 * of text. A pixel is judged by its largest single colour channel difference, and one equal to the
 * tolerance still passes. compare fills in the result that summary words; diffPicture works from
 * the frames alone and applies the same test.
 */
#include "DrawingFrameComparison.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace {

// The largest of the red, green and blue differences of two packed pixels.
int channelDifference(uint32_t a, uint32_t b) {
  int largest = 0;
  // Stops at shift 16, so alpha is ignored: 0xFF102030 against 0x00142028 gives 8, from blue.
  for (int shift = 0; shift <= 16; shift += 8) {
    const int difference =
        std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF));
    largest = std::max(largest, difference);
  }
  return largest;
}

}  // namespace

DrawingFrameComparison DrawingFrameComparison::compare(const DrawingFrame& expected,
                                                       const DrawingFrame& actual, int tolerance,
                                                       size_t maxDiffering) {
  DrawingFrameComparison result;
  result.expectedWidth_ = expected.width;
  result.expectedHeight_ = expected.height;
  result.actualWidth_ = actual.width;
  result.actualHeight_ = actual.height;
  // The loop below indexes both buffers with one i, so their lengths must agree as well as the
  // dimensions.
  result.sameSize = expected.width == actual.width && expected.height == actual.height &&
                    expected.pixelBuffer.size() == actual.pixelBuffer.size();
  if (!result.sameSize) return result;
  for (size_t i = 0; i < expected.pixelBuffer.size(); ++i) {
    const int difference = channelDifference(expected.pixelBuffer[i], actual.pixelBuffer[i]);
    // Taken before the tolerance test, so it can be above 0 while no pixel counts as differing.
    result.largestDifference = std::max(result.largestDifference, difference);
    if (difference > tolerance) {
      if (result.differingPixels == 0) {
        // Pixels lie row by row: at width 4, index 6 is x 2, y 1.
        result.firstX = i % expected.width;
        result.firstY = i / expected.width;
      }
      ++result.differingPixels;
    }
  }
  // The limit is inclusive; with 0, a single pixel over the tolerance fails the match.
  result.matches = result.differingPixels <= maxDiffering;
  return result;
}

DrawingFrame DrawingFrameComparison::diffPicture(const DrawingFrame& expected,
                                                 const DrawingFrame& actual, int tolerance) {
  if (expected.width != actual.width || expected.height != actual.height ||
      expected.pixelBuffer.size() != actual.pixelBuffer.size()) {
    throw std::invalid_argument("diffPicture: the frames differ in size");
  }
  std::vector<uint32_t> pixels(expected.pixelBuffer.size());
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t a = expected.pixelBuffer[i];
    if (channelDifference(a, actual.pixelBuffer[i]) > tolerance) {
      pixels[i] = 0xFFFF0000u;
    } else {
      // Grey at a quarter of the pixel's brightness, lifted a little so black areas still show.
      const uint32_t luma = ((a >> 16 & 0xFF) * 77 + (a >> 8 & 0xFF) * 150 + (a & 0xFF) * 29) >> 8;
      // The weights add up to 256, so luma stays within 0-255 and grey within 32-95; white gives
      // 32 + 63 = 95.
      const uint32_t grey = 32 + luma / 4;
      pixels[i] = 0xFF000000u | grey << 16 | grey << 8 | grey;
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
  // Also covers frames whose differences all stay within the tolerance.
  if (differingPixels == 0) return "match";
  std::string line =
      std::to_string(differingPixels) + " of " + std::to_string(expectedWidth_ * expectedHeight_) +
      " pixels differ (largest channel difference " + std::to_string(largestDifference) +
      ", first at " + std::to_string(firstX) + "," + std::to_string(firstY) + ")";
  if (matches) line += ", within what is allowed";
  return line;
}
