// The same input read two ways, for tests/harnesses/event-order.sh to compare: --plain is a plain
// SDL event loop (SDL_WaitEvent, a window of its own), --input the input state's events() taken
// once a frame, 150 ms apart so that several events fall into one frame. Both print each input
// event as one line with what an SDL loop reads of it, "ready" once the window is up, and
// "Exiting" at Escape's key-down, then end with status 0.
//   event_order_probe --plain | --input

#include <drawing/DrawingInputState.h>
#include <drawing/DrawingWindow.h>

#include <SDL.h>

#include <iostream>
#include <string>

namespace {

constexpr int kWidth = 320, kHeight = 240;

// The line for an input event; empty for any other event.
std::string describe(const SDL_Event& e) {
  const auto key = [&](const char* what) {
    return std::string(what) + " " + SDL_GetKeyName(e.key.keysym.sym) + " scancode " +
           std::to_string(e.key.keysym.scancode) + " mod " + std::to_string(e.key.keysym.mod) +
           " repeat " + std::to_string(e.key.repeat);
  };
  const auto button = [&](const char* what) {
    return std::string(what) + " " + std::to_string(e.button.button) + " at " +
           std::to_string(e.button.x) + "," + std::to_string(e.button.y) + " clicks " +
           std::to_string(e.button.clicks);
  };
  switch (e.type) {
    case SDL_KEYDOWN:
      return key("keydown");
    case SDL_KEYUP:
      return key("keyup");
    case SDL_TEXTINPUT:
      return std::string("text ") + e.text.text;
    case SDL_MOUSEBUTTONDOWN:
      return button("buttondown");
    case SDL_MOUSEBUTTONUP:
      return button("buttonup");
    case SDL_MOUSEMOTION:
      return "motion " + std::to_string(e.motion.x) + "," + std::to_string(e.motion.y) +
             " buttons " + std::to_string(e.motion.state);
    case SDL_MOUSEWHEEL:
      return "wheel " + std::to_string(e.wheel.x) + "," + std::to_string(e.wheel.y);
    default:
      return "";
  }
}

bool isEscape(const SDL_Event& e) {
  return e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE;
}

int plainLoop() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("RASTERPAD", SDL_WINDOWPOS_UNDEFINED,
                                        SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight, 0);
  if (window == nullptr) return 1;
  SDL_FillRect(SDL_GetWindowSurface(window), nullptr, 0);
  SDL_UpdateWindowSurface(window);
  SDL_StartTextInput();
  std::cout << "ready" << std::endl;
  SDL_Event event;
  while (SDL_WaitEvent(&event) != 0) {
    const std::string line = describe(event);
    if (!line.empty()) std::cout << line << std::endl;
    if (isEscape(event)) break;
  }
  std::cout << "Exiting" << std::endl;
  return 0;
}

int inputState() {
  DrawingWindow window(kWidth, kHeight, false);
  DrawingInputState input(window);
  input.reportQuit(true);
  window.renderFrame();
  std::cout << "ready" << std::endl;
  while (true) {
    input.update();
    for (const SDL_Event& event : input.events()) {
      std::cout << describe(event) << std::endl;
      if (isEscape(event)) {
        std::cout << "Exiting" << std::endl;
        return 0;
      }
    }
    window.renderFrame();
    SDL_Delay(150);
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--plain") return plainLoop();
  if (mode == "--input") return inputState();
  std::cerr << "usage: event_order_probe --plain | --input" << std::endl;
  return 2;
}
