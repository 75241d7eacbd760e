#pragma once

// Display controls for an open window, at run time: borderless fullscreen on the window's
// display (the desktop's own resolution, no mode change) and back, and presentation
// synchronised with the display. The frame keeps its size: SDL scales it to the screen, and a
// DrawingScaledWindow keeps whole-pixel blocks, letterboxed, in fullscreen as in a window.
// Each returns true when SDL did what was asked.

#include "DrawingWindow.h"

class DrawingDisplayControls {
 public:
  static bool setFullscreen(DrawingWindow& window, bool fullscreen);
  static bool toggleFullscreen(DrawingWindow& window);
  static bool isFullscreen(const DrawingWindow& window);
  // With vsync on, renderFrame waits for the display's next refresh (where the renderer cannot,
  // SDL waits out the display's refresh period instead), so a loop runs at the display's rate;
  // a DrawingFrameClock still measures frames (pace it at 0 to only measure).
  static bool setVsync(DrawingWindow& window, bool vsync);
};
