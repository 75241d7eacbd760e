// A long run for the leak check: opens a window, renders FRAMES frames while polling input,
// saves SAVES PPM and SAVES BMP files into DIR along the way, then quits through the window's
// own quit path.
//   soak FRAMES SAVES DIR

#include <cstdlib>
#include <string>

#include "DrawingWindow.h"

int main(int argc, char* argv[]) {
  if (argc != 4) return 2;
  const long frames = std::atol(argv[1]);
  const long saves = std::atol(argv[2]);
  const std::string dir = argv[3];
  if (frames < 1 || saves < 0 || saves > frames) return 2;

  DrawingWindow window(64, 48, false);
  SDL_Event event;
  long saved = 0;
  for (long frame = 0; frame < frames; ++frame) {
    window.pollForInputEvents(event);
    window.clearPixels();
    for (size_t y = 0; y < window.height; ++y) {
      for (size_t x = 0; x < window.width; ++x) {
        window.setPixelColour(x, y,
                              0xFF000000u | static_cast<uint32_t>((x + y + frame) * 2654435761u));
      }
    }
    window.renderFrame();
    if (saved < saves && frame * saves / frames >= saved) {
      const std::string name = dir + "/frame-" + std::to_string(saved);
      if (!window.savePPM(name + ".ppm") || !window.saveBMP(name + ".bmp")) return 1;
      ++saved;
    }
  }
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  window.pollForInputEvents(event);
  return 3;  // not reached: the quit path ends the process
}
