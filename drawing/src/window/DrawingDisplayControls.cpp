// Fullscreen and vsync for an open window.

#include "DrawingDisplayControls.h"

#include "DrawingFailureRecord.h"

namespace {

// SDL's refusal, as the thread's failure.
bool refused(const char* what) {
  // SDL_GetError is read inside the callable, so the text is whatever SDL holds when the callable
  // runs.
  return DrawingFailureRecord::record(DrawingError::Code::unsupported, "DrawingDisplayControls",
                                      [&] { return std::string(what) + ": " + SDL_GetError(); });
}

bool noWindow() {
  return DrawingFailureRecord::record(DrawingError::Code::badArgument, "DrawingDisplayControls",
                                      "the window has no SDL objects (a placeholder)");
}

}  // namespace

bool DrawingDisplayControls::setFullscreen(DrawingWindow& window, bool fullscreen) {
  const DrawingFailureRecord::Scope scope;
  if (window.window == nullptr) return noWindow();
  // SDL returns 0 on success, so refused runs only after a failure, with no SDL call in between to
  // replace its error text. Flag 0 means windowed.
  return SDL_SetWindowFullscreen(window.window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) ==
             0 ||
         refused(fullscreen ? "fullscreen" : "leaving fullscreen");
}

bool DrawingDisplayControls::toggleFullscreen(DrawingWindow& window) {
  // A placeholder counts as not fullscreen, so this asks for fullscreen and ends in noWindow.
  return setFullscreen(window, !isFullscreen(window));
}

bool DrawingDisplayControls::isFullscreen(const DrawingWindow& window) {
  // The desktop flag (0x1001) contains the plain fullscreen bit (0x1), so the whole mask is
  // compared: exclusive fullscreen alone gives 0x1 and reads as false.
  return window.window != nullptr &&
         (SDL_GetWindowFlags(window.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
             SDL_WINDOW_FULLSCREEN_DESKTOP;
}

bool DrawingDisplayControls::setVsync(DrawingWindow& window, bool vsync) {
  const DrawingFailureRecord::Scope scope;
  if (window.renderer == nullptr) return noWindow();
  return SDL_RenderSetVSync(window.renderer, vsync ? 1 : 0) == 0 || refused("vsync");
}
