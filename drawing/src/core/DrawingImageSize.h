#pragma once

// The size rules every frame and image shares: at most 2,147,483,647 pixels (a window's limit),
// checked by the constructors of frames, by every reader before it allocates, and by every
// writer before it writes.

#include <cstddef>
#include <string>

#include "DrawingPixelView.h"

class DrawingImageSize {
 public:
  static constexpr size_t kMaxPixels = 2147483647;

  // The pixel count of a width × height frame, as every frame type's constructor checks it:
  // negative dimensions, or more than kMaxPixels, throw ("<owner>: frame of W x H pixels is not
  // allowed"): std::length_error for a window, as the window's own rule has it, and
  // DrawingUsageError (tooLarge) for every other frame. Formed in 64 bits, so that neither a
  // product of two negatives nor an overflowing product can pass for a small, valid size.
  static size_t framePixelCount(const std::string& owner, int width, int height);
  static size_t windowPixelCount(const std::string& owner, int width, int height);
  // The check every reader makes before it allocates: no pixels, or more than kMaxPixels, throws
  // DrawingImageError naming `name`.
  static void check(const std::string& name, unsigned long long width, unsigned long long height);
  // Whether an 8-bit view can be written as it stands: it has pixels (a file of none is one that
  // no reader accepts) and rows whose byte count fits the int pitch SDL takes.
  static bool savable(const DrawingPixelReadView& view);
  // Whether a view of light can be written: it has pixels, at most kMaxPixels of them.
  static bool savable(const DrawingLightView& view);
  // The same for a save to `filename`: when the view cannot be written, the thread's failure
  // record says why (badArgument, naming the view's size).
  static bool savable(const DrawingPixelReadView& view, const std::string& filename);
  static bool savable(const DrawingLightView& view, const std::string& filename);
};
