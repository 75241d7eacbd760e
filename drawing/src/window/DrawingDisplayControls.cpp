// Fullscreen and vsync for an open window.

#include "DrawingDisplayControls.h"

bool DrawingDisplayControls::setFullscreen(DrawingWindow& window, bool fullscreen) {
  if (window.window == nullptr) return false;
  return SDL_SetWindowFullscreen(window.window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) ==
         0;
}

bool DrawingDisplayControls::toggleFullscreen(DrawingWindow& window) {
  return setFullscreen(window, !isFullscreen(window));
}

bool DrawingDisplayControls::isFullscreen(const DrawingWindow& window) {
  return window.window != nullptr &&
         (SDL_GetWindowFlags(window.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
             SDL_WINDOW_FULLSCREEN_DESKTOP;
}

bool DrawingDisplayControls::setVsync(DrawingWindow& window, bool vsync) {
  return window.renderer != nullptr && SDL_RenderSetVSync(window.renderer, vsync ? 1 : 0) == 0;
}
