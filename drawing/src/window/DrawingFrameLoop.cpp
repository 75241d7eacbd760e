// The frame loop: a plain loop, or in the browser the browser's own frame callbacks.

#include "DrawingFrameLoop.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "DrawingWebCanvas.h"

namespace {

void callFrame(void* frame) {
  (*static_cast<std::function<void()>*>(frame))();
}

}  // namespace
#endif

void DrawingFrameLoop::run(const std::function<void()>& frame) {
#ifdef __EMSCRIPTEN__
  DrawingWebCanvas::runByFrameLoop();
  // Frame callbacks at the display's rate; the call unwinds the program's stack and never
  // returns, so the function is kept where the callbacks find it.
  static std::function<void()> kept;
  kept = frame;
  emscripten_set_main_loop_arg(callFrame, &kept, 0, 1);
  __builtin_unreachable();
#else
  for (;;) frame();
#endif
}
