// A small program that drives the library down paths that end the process, so that tests can
// check exactly what the process printed and how it ended. The SDL calls it makes are recorded
// on standard error, one per line.
//
//   scenarios [--fail SDL_Function]... open WIDTH HEIGHT FULLSCREEN
//   scenarios [--fail SDL_Function]... events EVENT...
//   scenarios message TEXT (DETAIL | --null)
//
// "events" opens a small window, pushes the events in order (quit, close, expose,
// focus-lost, leave, clipboard, keymap, escape:MOD:REPEAT, keyup-escape, mouse), polls once and,
// when the process is still alive, prints what the poll returned and ends with status 3.

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "DrawingWindow.h"
#include "SdlShim.h"

namespace {

DrawingWindow openSmallWindow() {
  DrawingWindow window(64, 48, false);
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  return window;
}

SDL_Event keyEvent(Uint32 type, Uint16 mod, Uint8 repeat) {
  SDL_Event event{};
  event.type = type;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat;
  event.key.keysym.sym = SDLK_ESCAPE;
  event.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
  event.key.keysym.mod = mod;
  return event;
}

// The event a name stands for; false when the name is not known.
bool eventNamed(const std::string& name, SDL_Event& event) {
  event = SDL_Event{};
  if (name == "quit") {
    event.type = SDL_QUIT;
  } else if (name == "close" || name == "expose" || name == "focus-lost" || name == "leave") {
    event.type = SDL_WINDOWEVENT;
    event.window.event = name == "close"        ? SDL_WINDOWEVENT_CLOSE
                         : name == "expose"     ? SDL_WINDOWEVENT_EXPOSED
                         : name == "focus-lost" ? SDL_WINDOWEVENT_FOCUS_LOST
                                                : SDL_WINDOWEVENT_LEAVE;
  } else if (name == "clipboard") {
    event.type = SDL_CLIPBOARDUPDATE;
  } else if (name == "keymap") {
    event.type = SDL_KEYMAPCHANGED;
  } else if (name == "mouse") {
    event.type = SDL_MOUSEMOTION;
  } else if (name == "keyup-escape") {
    event = keyEvent(SDL_KEYUP, 0, 0);
  } else if (name.rfind("escape:", 0) == 0) {
    const size_t colon = name.find(':', 7);
    if (colon == std::string::npos) return false;
    event = keyEvent(SDL_KEYDOWN, static_cast<Uint16>(std::stoi(name.substr(7, colon - 7))),
                     static_cast<Uint8>(std::stoi(name.substr(colon + 1))));
  } else {
    return false;
  }
  return true;
}

int usage() {
  std::cerr << "usage: scenarios [--fail SDL_Function]... (open W H FULL | events EVENT...)"
               " | message TEXT (DETAIL|--null)\n";
  return 2;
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
  if (scenario == "events" && rest > 0) {
    std::vector<SDL_Event> events(static_cast<size_t>(rest));
    for (int i = 0; i < rest; ++i) {
      if (!eventNamed(args[i], events[static_cast<size_t>(i)])) return usage();
    }
    DrawingWindow window = openSmallWindow();
    for (SDL_Event& event : events) SDL_PushEvent(&event);
    SDL_Event first;
    const bool delivered = window.pollForInputEvents(first);
    std::cout << "returned " << delivered << ", first event 0x" << std::hex << first.type
              << std::endl;
    return 3;
  }
  if (scenario == "message" && rest == 2) {
    const std::string detail = args[1];
    printMessageAndQuit(args[0], detail == "--null" ? nullptr : args[1]);
  }
  return usage();
}
