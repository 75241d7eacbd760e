#pragma once

// One SDL2 window with a software renderer, and the frame shown in it: a buffer of packed
// 0xAARRGGBB pixels (SDL_PIXELFORMAT_ARGB8888), row-major from the top-left corner, that the
// caller writes, reads and clears, shows with renderFrame and saves as PPM, BMP, PNG or JPEG.
// Polling input hands over the first pending event and drops the rest of the queue; a window
// close or an Escape key-down ends the process instead, printing "Exiting".

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "DrawingPixelView.h"

class DrawingWindow {
 public:
  // Frame size in pixels; column x counts from the left edge, row y from the top edge.
  size_t width = 0;
  size_t height = 0;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  // width × height pixels; the pixel at column x of row y is element y × width + x.
  std::vector<uint32_t> pixelBuffer;
  bool windowOpen = true;

  // A placeholder with no SDL objects and an empty frame: every pixel access is out of range.
  DrawingWindow() = default;
  // Opens the window titled "RASTERPAD" with an all-zero frame. Negative dimensions, or a pixel
  // count above 2147483647, throw std::length_error before SDL is touched. An SDL failure prints
  // its message and ends the process with status 1.
  DrawingWindow(int width, int height, bool fullScreen);
  // Copies share the SDL objects; none of them frees anything (the quit path does).
  DrawingWindow(const DrawingWindow&) = default;
  DrawingWindow(DrawingWindow&&) = default;
  DrawingWindow& operator=(const DrawingWindow&) = default;
  DrawingWindow& operator=(DrawingWindow&&) = default;
  virtual ~DrawingWindow() = default;

  // Uploads the whole frame to the texture and presents it; SDL failures are ignored.
  void renderFrame();
  // Saves the frame as binary PPM ("P6") or as BMP, creating or replacing the file. True when the
  // whole file was written and closed. Reads only the frame; never prints or throws. A frame
  // whose width × height differs from pixelBuffer.size() is not saved (false, no file).
  bool savePPM(const std::string& filename) const;
  bool saveBMP(const std::string& filename) const;
  // The same as PNG: red, green and blue at 8 bits, alpha dropped as on screen.
  bool savePNG(const std::string& filename) const;
  // The same as JPEG at `quality` (1 to 100), alpha dropped; lossy, for sharing a picture.
  bool saveJPEG(const std::string& filename, int quality = 90) const;
  // Takes the first pending event into `event` and discards the rest of SDL's queue. Returns
  // false when nothing was pending. A quit event or an Escape key-down as that first event
  // tears the window down, prints "Exiting" and ends the process with status 0.
  bool pollForInputEvents(SDL_Event& event);
  // Out-of-range coordinates print "x,y not on visible screen area" and change nothing;
  // getPixelColour then returns 0xFFFFFFFF.
  void setPixelColour(size_t x, size_t y, uint32_t colour);
  uint32_t getPixelColour(size_t x, size_t y);
  // Sets every pixel to 0.
  void clearPixels();
  // A view of the frame, to draw into or to read (empty when pixelBuffer does not hold
  // width × height pixels).
  DrawingPixelView view() { return DrawingPixelView::over(width, height, pixelBuffer); }
  DrawingPixelReadView view() const {
    return DrawingPixelReadView::over(width, height, pixelBuffer);
  }
  // True for every window while the process lives: the quit path ends the process instead.
  bool isOpen();
  // Gives the window another title (UTF-8), such as a progress counter; "RASTERPAD" until then.
  // A window without SDL objects (the placeholder) has none to change.
  void setTitle(const std::string& title);

 protected:
  // What renderFrame does; a window that shows its frame differently (scaled) replaces it.
  virtual void showFrame();

 private:
  // The input state ends the process through the window's own teardown.
  friend class DrawingInputState;

  [[gnu::cold, gnu::noinline]] static void reportOutOfRange(size_t x, size_t y);
  // The quit path: texture, renderer and window destroyed, SDL shut down, "Exiting", status 0.
  [[noreturn]] void tearDownAndExit();
};

// Prints `message` (followed by a blank and `detail` when detail is not null) as one line on
// standard output and ends the process: status 1 with a detail, 0 without.
[[noreturn]] void printMessageAndQuit(const std::string& message, const char* detail);

// Pixel access is the caller's per-pixel hot path: one bounds test, one multiply, one add,
// inlined; the out-of-range report is kept out of line.
inline void DrawingWindow::setPixelColour(size_t x, size_t y, uint32_t colour) {
  if (x >= width || y >= height) {
    reportOutOfRange(x, y);
    return;
  }
  pixelBuffer[y * width + x] = colour;
}

inline uint32_t DrawingWindow::getPixelColour(size_t x, size_t y) {
  if (x >= width || y >= height) {
    reportOutOfRange(x, y);
    return 0xFFFFFFFF;
  }
  return pixelBuffer[y * width + x];
}

inline bool DrawingWindow::isOpen() {
  return windowOpen;
}
