#pragma once

// The browser build's screen: the frame put on the page's canvas, and the browser given its turn
// so that a program's own loop keeps the page alive. Built for the browser only.

#include <SDL.h>

#include <cstddef>
#include <cstdint>

class DrawingWebCanvas {
 public:
  // Shows a width × height frame on the canvas, one canvas pixel a frame pixel, drawn at the
  // window's size (SDL's window coordinates, as CSS pixels) without smoothing. The screen shows
  // each word as the desktop's window does: its colour, whatever its alpha. A frame whose
  // buffer does not hold width × height words (`words`) is not shown.
  static void present(SDL_Window* window, const uint32_t* pixels, size_t words, size_t width,
                      size_t height);
  // Lets the browser handle input and paint before the program goes on (once a frame, from
  // renderFrame). Nothing in a build without ASYNCIFY or while a frame loop runs the frames.
  static void yieldToBrowser();
  // A poll that found no event: yields when no frame was shown since the last one, so that a
  // loop waiting on input alone still lets the input arrive.
  static void idlePoll();
  // Marks the frames as run by the browser's own frame callbacks (DrawingFrameLoop).
  static void runByFrameLoop();
};
