// A small program that drives the library down paths that end the process, so that tests can
// check exactly what the process printed and how it ended. The SDL calls it makes are recorded
// on standard error, one per line.
//
//   scenarios [--fail SDL_Function]... open WIDTH HEIGHT FULLSCREEN
//   scenarios [--fail SDL_Function]... quit | escape MOD REPEAT | keyup-escape
//   scenarios message TEXT (DETAIL | --null)

#include <cstdlib>
#include <iostream>
#include <string>

#include "DrawingWindow.h"
#include "SdlShim.h"

namespace {

DrawingWindow openSmallWindow() {
  DrawingWindow window(64, 48, false);
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  return window;
}

void pushKey(Uint32 type, Uint16 mod, Uint8 repeat) {
  SDL_Event event{};
  event.type = type;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat;
  event.key.keysym.sym = SDLK_ESCAPE;
  event.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
  event.key.keysym.mod = mod;
  SDL_PushEvent(&event);
}

int pollOnce(DrawingWindow& window) {
  SDL_Event event;
  const bool delivered = window.pollForInputEvents(event);
  std::cout << "returned " << delivered << std::endl;
  return 3;
}

}  // namespace

int main(int argc, char** argv) {
  shim::echoToStderr(true);
  int next = 1;
  while (next + 1 < argc && std::string(argv[next]) == "--fail") {
    shim::fail(argv[next + 1]);
    next += 2;
  }
  const std::string scenario = next < argc ? argv[next] : "";
  const int rest = argc - next - 1;
  char** args = argv + next + 1;

  if (scenario == "open" && rest == 3) {
    DrawingWindow window(std::atoi(args[0]), std::atoi(args[1]), std::string(args[2]) == "1");
    return 0;
  }
  if (scenario == "quit" && rest == 0) {
    DrawingWindow window = openSmallWindow();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    return pollOnce(window);
  }
  if (scenario == "escape" && rest == 2) {
    DrawingWindow window = openSmallWindow();
    pushKey(SDL_KEYDOWN, static_cast<Uint16>(std::atoi(args[0])),
            static_cast<Uint8>(std::atoi(args[1])));
    return pollOnce(window);
  }
  if (scenario == "message" && rest == 2) {
    const std::string detail = args[1];
    printMessageAndQuit(args[0], detail == "--null" ? nullptr : args[1]);
  }
  std::cerr << "usage: scenarios [--fail SDL_Function]... open W H FULL | quit | escape MOD REPEAT"
               " | message TEXT (DETAIL|--null)\n";
  return 2;
}
