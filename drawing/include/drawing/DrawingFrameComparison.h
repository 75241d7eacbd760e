#pragma once

// Compares two views (frames, windows, parts of either) for golden-image tests of a renderer:
// pixels match when each of red, green and blue differs by at most `tolerance` (alpha is not
// compared: the screen and PNG files do not show it), and the frames match when at most
// `maxDiffering` pixels do not. Frames of different sizes never match.

#include <cstddef>
#include <cstdint>
#include <string>

#include "DrawingFrame.h"
#include "DrawingPixelView.h"

class DrawingFrameComparison {
 public:
  bool sameSize = false;
  size_t differingPixels = 0;  // pixels whose largest channel difference exceeds the tolerance
  int largestDifference = 0;   // the largest channel difference over all pixels
  size_t firstX = 0;           // the first differing pixel in row order, when there is one
  size_t firstY = 0;
  bool matches = false;  // same size, and differingPixels <= maxDiffering

  static DrawingFrameComparison compare(const DrawingPixelReadView& expected,
                                        const DrawingPixelReadView& actual, int tolerance = 0,
                                        size_t maxDiffering = 0);

  // A picture of where two frames of the same size differ: matching pixels as a dim grey copy
  // of `expected`, differing ones in bright red. Throws DrawingUsageError (sizeMismatch) when
  // the sizes differ.
  static DrawingFrame diffPicture(const DrawingPixelReadView& expected,
                                  const DrawingPixelReadView& actual, int tolerance = 0);

  // One line: "match", or what differs ("12 of 76800 pixels differ (largest channel difference
  // 40, first at 3,4)", "sizes differ: 320 x 240 and 640 x 480").
  std::string summary() const;

 private:
  size_t expectedWidth_ = 0, expectedHeight_ = 0, actualWidth_ = 0, actualHeight_ = 0;
};
