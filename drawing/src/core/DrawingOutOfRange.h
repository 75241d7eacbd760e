#pragma once

// The one rule for a pixel outside a frame, shared by the window, the frame and the light
// frame: the call prints "x,y not on visible screen area" on its own line and changes nothing.

#include <cstddef>

struct DrawingOutOfRange {
  [[gnu::cold, gnu::noinline]] static void report(size_t x, size_t y);
};
