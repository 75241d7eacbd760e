/*
 * Puts ready-made objects and functions at global scope, so that a short piece of code using them
 * can compile on its own. The drawing headers come first because the declarations need their
 * types; SDL_Event and the glm vectors also arrive through them, as neither library is included
 * directly.
 */
#pragma once

// What the guide's code fragments take as given: every public header, and the names they use
// without declaring them (a window, a frame, the user's own functions), declared and never
// defined, since fragments are compiled and not linked.

#include <drawing/CanvasPoint.h>
#include <drawing/CanvasTriangle.h>
#include <drawing/Colour.h>
#include <drawing/DrawingCanvas.h>
#include <drawing/DrawingDepthBuffer.h>
#include <drawing/DrawingDisplayControls.h>
#include <drawing/DrawingError.h>
#include <drawing/DrawingFrame.h>
#include <drawing/DrawingFrameClock.h>
#include <drawing/DrawingFrameComparison.h>
#include <drawing/DrawingFrameLoop.h>
#include <drawing/DrawingGifRecorder.h>
#include <drawing/DrawingImageError.h>
#include <drawing/DrawingImageFile.h>
#include <drawing/DrawingInputState.h>
#include <drawing/DrawingLightFrame.h>
#include <drawing/DrawingModel.h>
#include <drawing/DrawingModelError.h>
#include <drawing/DrawingPaletteQuantiser.h>
#include <drawing/DrawingPixelView.h>
#include <drawing/DrawingPngEncoder.h>
#include <drawing/DrawingScaledWindow.h>
#include <drawing/DrawingText.h>
#include <drawing/DrawingTextError.h>
#include <drawing/DrawingTextureSampler.h>
#include <drawing/DrawingVideoRecorder.h>
#include <drawing/DrawingWindow.h>
#include <drawing/DrawingWorkQueue.h>
#include <drawing/ModelTriangle.h>
#include <drawing/TexturePoint.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

// Without extern this would define an object and need a default constructor.
extern DrawingWindow window;
extern SDL_Event event;
extern DrawingInputState input;
extern DrawingCanvas canvas;
extern DrawingLightFrame light;
extern DrawingFrame texture, sprite;
extern CanvasPoint a, b, c;
extern CanvasTriangle triangle;
extern uint32_t brush;
extern float light0, light1, light2, zoom;
extern std::string name, path;
extern glm::vec3 radiance;
// Unsigned, so x - 1 at x = 0 wraps to the largest size_t, not -1.
extern size_t x, y, width;
extern uint64_t pass, passes;

void jump();
void walk();
void shoot(int x, int y);
void draw(DrawingWindow& window);
// The argument count picks the overload: draw(window) takes the one above.
void draw(DrawingWindow& picture, DrawingWindow& normals);
uint32_t shade(size_t x, size_t y);
glm::vec3 traceOneSample(size_t x, size_t y, uint32_t pass);
glm::dvec3 rayColour(size_t i, size_t j, int sample);

// Defined in full, not just named, because calling draw on myRenderer needs a complete type; the
// member itself can stay without a body.
struct MyRenderer {
  void draw(DrawingFrame& frame);
};
extern MyRenderer myRenderer;
