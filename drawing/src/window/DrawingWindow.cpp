// The window: opening it, presenting the frame, the first-event rule and its saves.

#include "DrawingWindow.h"

#include "DrawingImageFile.h"
#include "DrawingImageSize.h"
#include "DrawingOutOfRange.h"
#include "DrawingPlatform.h"
#include "DrawingProcessEnd.h"
#include "DrawingSdlStart.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <stdexcept>

DrawingWindow::DrawingWindow(int w, int h, bool fullScreen)
    : width(static_cast<size_t>(w)),
      height(static_cast<size_t>(h)),
      pixelBuffer(DrawingImageSize::windowPixelCount("DrawingWindow", w, h), 0) {
  DrawingSdlStart::video();
  const Uint32 flags =
      fullScreen ? SDL_WINDOW_OPENGL | SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_OPENGL;
  window = DrawingSdlStart::window(SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h, flags);
  renderer = DrawingSdlStart::renderer(window);
  // SDL reads the scale-quality hint when a texture is created, so it is set before that.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_RenderSetLogicalSize(renderer, w, h);
  texture = DrawingSdlStart::texture(renderer, w, h);
}

void DrawingWindow::renderFrame() {
  showFrame();
  DrawingPlatform::afterFrame();
}

void DrawingWindow::showFrame() {
  // In the browser the frame goes to the page's canvas, past SDL's framebuffer (which fills in
  // alpha pixel by pixel in JavaScript).
  if (DrawingPlatform::presentInPage(window, pixelBuffer.data(), pixelBuffer.size(), width,
                                     height)) {
    return;
  }
  SDL_UpdateTexture(texture, nullptr, pixelBuffer.data(), static_cast<int>(width * 4));
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  SDL_RenderPresent(renderer);
}

namespace {

// A close or quit request: SDL's quit, a window manager's close (which arrives as a window-close
// event ahead of SDL_QUIT, and would otherwise be dropped with the quit behind it), or Escape.
bool asksToQuit(const SDL_Event& event) {
  return event.type == SDL_QUIT ||
         (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) ||
         (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE);
}

// Events the window system raises about the window itself (focus, pointer crossing, exposure,
// moves, clipboard and keymap updates) rather than the user's input. A compositor may send a
// batch of them in front of a close request: a click on the close button first takes the focus.
bool fromTheWindowSystem(const SDL_Event& event) {
  return (event.type == SDL_WINDOWEVENT && event.window.event != SDL_WINDOWEVENT_CLOSE) ||
         event.type == SDL_CLIPBOARDUPDATE || event.type == SDL_KEYMAPCHANGED ||
         event.type == SDL_DISPLAYEVENT;
}

}  // namespace

bool DrawingWindow::pollForInputEvents(SDL_Event& event) {
  if (SDL_PollEvent(&event) == 0) {
    DrawingPlatform::idlePoll();
    return false;
  }
  // The first event decides; window-system events in front of a quit request do not hide it.
  bool quit = asksToQuit(event);
  if (!quit && fromTheWindowSystem(event)) {
    SDL_Event next;
    bool more = false;
    while ((more = SDL_PollEvent(&next) != 0) && fromTheWindowSystem(next)) {
    }
    quit = more && asksToQuit(next);
  }
  if (quit) tearDownAndExit();
  // Only the first pending event is handed over; the rest of the queue is dropped unexamined.
  SDL_Event discarded;
  while (SDL_PollEvent(&discarded) != 0) {
  }
  return true;
}

void DrawingWindow::setTitle(const std::string& title) {
  if (window != nullptr) SDL_SetWindowTitle(window, title.c_str());
}

void DrawingWindow::clearPixels() {
  std::fill(pixelBuffer.begin(), pixelBuffer.end(), 0u);
}

void DrawingWindow::reportOutOfRange(size_t x, size_t y) {
  DrawingOutOfRange::report(x, y);
}

bool DrawingWindow::savePPM(const std::string& filename) const {
  return DrawingImageFile::savePPM(view(), filename);
}

bool DrawingWindow::saveBMP(const std::string& filename) const {
  return DrawingImageFile::saveBMP(view(), filename);
}

bool DrawingWindow::savePNG(const std::string& filename) const {
  return DrawingImageFile::savePNG(view(), filename);
}

bool DrawingWindow::saveJPEG(const std::string& filename, int quality) const {
  return DrawingImageFile::saveJPEG(view(), filename, quality);
}

void DrawingWindow::tearDownAndExit() {
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  printMessageAndQuit("Exiting", nullptr);
}

void printMessageAndQuit(const std::string& message, const char* detail) {
  DrawingProcessEnd::withMessage(message, detail);
}
