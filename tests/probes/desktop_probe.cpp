// The usual application loop (poll, draw, renderFrame), for driving with real input on a real X
// server. Silent unless asked: with --keys it prints each key-down that polling delivers; with
// --held, also the keys SDL's keyboard state holds at that moment. With --ready FILE it creates
// FILE once its first frame is on the screen: the sign a test waits on before acting. It gives up
// after a bounded time (default 120 s), printing "timed out" and ending with status 3, so a
// broken quit path cannot hang a test.
// With --input it reads input through DrawingInputState instead, printing each key pressed
// ("pressed A"); with --report-quit as well, it asks to be told of a quit, prints "quit
// requested, saving" and ends with status 5 itself. With --scale N it opens a DrawingScaledWindow
// at that scale (0: the largest that fits) and prints "scale N" once its first frame is shown;
// with --still its frame does not change: pixel (x, y) is 0xFF000000 | (7x mod 256) << 16 |
// (5y mod 256) << 8 | 255 when x + y is odd (stillColour), so a screenshot can be checked.
//
//   desktop_probe [--keys [--held]] [--input [--report-quit]] [--scale N] [--still]
//                 [--seconds N] [--ready FILE]

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include <memory>

#include <drawing/DrawingInputState.h>
#include <drawing/DrawingScaledWindow.h>
#include <drawing/DrawingWindow.h>

namespace {

void printKeyDown(const SDL_Event& event, bool held) {
  std::cout << "keydown " << SDL_GetKeyName(event.key.keysym.sym);
  if (!held) {
    std::cout << std::endl;
    return;
  }
  std::cout << ", held:";
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  for (int scancode = 0; scancode < count; ++scancode) {
    if (state[scancode] != 0) {
      std::cout << " "
                << SDL_GetKeyName(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode)));
    }
  }
  std::cout << std::endl;
}

}  // namespace

int main(int argc, char* argv[]) {
  bool keys = false;
  bool held = false;
  bool input = false;
  bool reportQuit = false;
  bool still = false;
  int scale = -1;
  Uint64 seconds = 120;
  std::string ready;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--keys") {
      keys = true;
    } else if (arg == "--held") {
      held = true;
    } else if (arg == "--input") {
      input = true;
    } else if (arg == "--report-quit") {
      reportQuit = true;
    } else if (arg == "--still") {
      still = true;
    } else if (arg == "--scale" && i + 1 < argc) {
      scale = std::atoi(argv[++i]);
    } else if (arg == "--seconds" && i + 1 < argc) {
      seconds = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--ready" && i + 1 < argc) {
      ready = argv[++i];
    } else {
      std::cerr << "usage: desktop_probe [--keys [--held]] [--input [--report-quit]] [--scale N] "
                   "[--still] [--seconds N] [--ready FILE]\n";
      return 2;
    }
  }
  std::unique_ptr<DrawingWindow> opened;
  if (scale >= 0) {
    opened = std::make_unique<DrawingScaledWindow>(160, 120, scale);
  } else {
    opened = std::make_unique<DrawingWindow>(160, 120, false);
  }
  DrawingWindow& window = *opened;
  DrawingInputState state(window);
  state.reportQuit(reportQuit);
  const Uint64 deadline = SDL_GetTicks64() + seconds * 1000;
  SDL_Event event;
  for (uint32_t frame = 0; SDL_GetTicks64() < deadline; ++frame) {
    if (input) {
      state.update();
      for (const SDL_Keycode key : state.pressedKeys()) {
        std::cout << "pressed " << SDL_GetKeyName(key) << std::endl;
      }
      if (state.quitRequested()) {
        std::cout << "quit requested, saving" << std::endl;
        return 5;
      }
    } else if (window.pollForInputEvents(event) && keys && event.type == SDL_KEYDOWN) {
      printKeyDown(event, held);
    }
    for (size_t y = 0; y < window.height; ++y) {
      for (size_t x = 0; x < window.width; ++x) {
        window.setPixelColour(
            x, y,
            still ? 0xFF000000u | (x * 7 % 256) << 16 | (y * 5 % 256) << 8 | (x + y) % 2 * 255
                  : 0xFF000000u | ((x + frame) % 256) << 16 | (y % 256) << 8);
      }
    }
    window.renderFrame();
    if (frame == 0 && scale >= 0) {
      std::cout << "scale " << static_cast<DrawingScaledWindow&>(window).scale() << std::endl;
    }
    if (frame == 0 && !ready.empty()) std::ofstream(ready) << "up\n";
    // A slow frame keeps the events that one action raises together in one poll.
    SDL_Delay(keys || input ? 150 : 16);
  }
  std::cout << "timed out" << std::endl;
  return 3;
}
