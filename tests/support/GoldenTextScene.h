#pragma once

// The scene of the golden text picture (tests/golden/text.png): two lines of text, at two sizes,
// over a gradient. Drawn by the desktop's text test and by the browser's probe, which both compare
// it with that one file.

#include <cstddef>
#include <cstdint>

#include <drawing/DrawingFrame.h>
#include <drawing/DrawingText.h>

inline DrawingFrame goldenTextScene() {
  DrawingFrame frame(240, 64);
  for (size_t y = 0; y < frame.height; ++y) {
    for (size_t x = 0; x < frame.width; ++x) {
      frame.setPixelColour(x, y, 0xFF000000u | uint32_t(x) << 16 | uint32_t(y * 2) << 8 | 0x40);
    }
  }
  DrawingText text;
  text.draw(frame, 6, 4, "16.7 ms · Ångström ✓", 20, 0xFFFFFFFF);
  text.draw(frame, 6, 34, "Frame 1234", 14, 0xFF102040);
  return frame;
}
