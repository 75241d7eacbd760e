// Your renderer starts here: every frame, take the first pending input event, compute the
// pixels, show them, and wait for the next frame (60 a second).
// `starter N` stops after N frames and saves the last one as starter.ppm.

#include <drawing/DrawingFrameClock.h>
#include <drawing/DrawingWindow.h>

#include <cstdlib>

int main(int argc, char* argv[]) {
  const long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : -1;
  DrawingWindow window(320, 240, false);
  DrawingFrameClock clock(60);
  SDL_Event event;
  for (uint32_t frame = 0; frames < 0 || frame < frames; ++frame) {
    window.pollForInputEvents(event);  // Escape or closing the window ends the process
    for (size_t y = 0; y < window.height; ++y) {
      for (size_t x = 0; x < window.width; ++x) {
        window.setPixelColour(x, y, 0xFF000000 | (x + frame) % 256 << 16 | y % 256 << 8);
      }
    }
    window.renderFrame();
    clock.tick();
  }
  return window.savePPM("starter.ppm") ? 0 : 1;
}
