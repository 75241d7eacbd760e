#pragma once

// The SDL video drivers the windows treat apart, in one table: those through which SDL sends a
// software renderer's surface as an OpenGL texture by default (x11, offscreen), and those on
// which the scaled window writes its enlarged frame straight into the window's surface, where it
// is measured and tested (x11, wayland, offscreen). Every other driver (Windows', the browser's)
// keeps SDL's own ways.

struct DrawingVideoDriver {
  // `driver` is SDL's name of it (SDL_GetCurrentVideoDriver), or null.
  static bool presentsThroughOpenGl(const char* driver);
  static bool takesFrameInSurface(const char* driver);
};
