#pragma once

// A DrawingWindow whose width × height frame is shown at an integer scale: each frame pixel is a
// scale × scale block of screen pixels, drawn nearest-neighbour, so a 320 × 240 frame stays crisp
// on a large or HiDPI screen. The window can be resized; the frame then takes the largest whole
// scale that fits and is centred with black bars (letterboxed) where the window's shape differs.
// Each block is exact at every scale. The window opens at its final size (never resized after).
// Mouse positions arrive in frame pixels, mapped by SDL: a position in a bar lies outside
// 0..width-1 or 0..height-1, except within one block of the left or top edge (SDL's division
// rounds it to 0). Everything else (the frame, saving, the first-event rule, quitting) is the
// DrawingWindow's, unchanged.

#include "DrawingWindow.h"

class DrawingScaledWindow : public DrawingWindow {
 public:
  // Opens the window titled "RASTERPAD" with an all-zero width × height frame, shown `scale`
  // screen pixels to a frame pixel; a scale of 0 picks the largest that fits the usable area of
  // the first display (in the display's own pixels, so a HiDPI display gets a larger scale).
  // Sizes are checked as for DrawingWindow (std::length_error); a negative scale throws
  // DrawingUsageError (badArgument). An SDL failure prints its message and ends the process with
  // status 1.
  DrawingScaledWindow(int width, int height, int scale = 0);

  // The scale the window opened with, in screen pixels per frame pixel.
  int scale() const { return openedScale; }

 protected:
  void showFrame() override;

 private:
  // The frame enlarged into a texture and copied by SDL: where it cannot be written into the
  // window's surface directly (a surface of another pixel layout, or smaller than the frame).
  void showThroughTexture(int shownScale);

  int openedScale = 1;
  // Whether the frame is enlarged straight into the window's surface (decided as it opens).
  bool directToSurface = false;
  // The frame enlarged to the scale it is shown at, made again when that scale changes.
  SDL_Texture* scaledTexture = nullptr;
  int scaledTextureScale = 1;
};
