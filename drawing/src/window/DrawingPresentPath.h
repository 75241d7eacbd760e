#pragma once

// Chooses how SDL's software renderer puts a window's surface on the screen, before the renderer
// is made. SDL sends the surface through an OpenGL texture on X11 (and offscreen) by default;
// where that OpenGL is a software rasteriser (virtual machines, Xvfb, remote desktops, machines
// without a GPU driver) that costs 10 to 25 times the display server's own copy, so there the
// window asks SDL for its native framebuffer (shared-memory images on X11) instead. A hardware
// OpenGL keeps SDL's choice, and so do drivers without a native framebuffer (Wayland) or where
// SDL already picks it (Windows, the browser). The choice is SDL's framebuffer hint at default
// priority: SDL_FRAMEBUFFER_ACCELERATION in the environment, or the program's own SDL_SetHint
// before the window opens, always wins.

#include <SDL.h>

class DrawingPresentPath {
 public:
  // Sets the hint when the window's OpenGL is a software one (or there is none). Called once the
  // window exists (its OpenGL context is what is asked) and before its renderer is created.
  static void choose(SDL_Window* window);

  // True when an OpenGL renderer string names a software rasteriser.
  static bool isSoftwareRenderer(const char* glRenderer);
};
