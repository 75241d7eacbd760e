// The frame loop: the platform's, a plain loop or in the browser the browser's own frame
// callbacks.

#include "DrawingFrameLoop.h"

#include "DrawingPlatform.h"

void DrawingFrameLoop::run(const std::function<void()>& frame) {
  DrawingPlatform::runFrames(frame);
}
