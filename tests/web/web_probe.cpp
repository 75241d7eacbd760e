// A program for the browser tests: it shows a known frame (plain, or scaled by --scale N) and
// says on its console what the input state saw each frame, so that the harness can send real
// browser input and read back what arrived. "ready W H" follows the first frame shown.
// --wait-for-key and --wait-with-poll first wait for the G key without drawing, through the input
// state or through pollForInputEvents: the page must still get its input to them. --events says
// each frame's input events in order on one line; --text FILE first saves FILE (a download): the
// text of the desktop's golden picture, drawn in the built-in font with no font file.
//   web_probe [--scale N] [--frame-loop] [--wait-for-key | --wait-with-poll] [--events]
//             [--text FILE]

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include <drawing/DrawingFrame.h>
#include <drawing/DrawingFrameLoop.h>
#include <drawing/DrawingInputState.h>
#include <drawing/DrawingScaledWindow.h>
#include <drawing/DrawingWindow.h>

#include "GoldenTextScene.h"

namespace {

constexpr int kWidth = 97, kHeight = 61;

// The frame's pixel at (x, y); the harness computes the same colour. Its alpha varies too: the
// screen shows the colour whatever the alpha, as on the desktop.
uint32_t pattern(int x, int y) {
  const uint32_t alpha = static_cast<uint32_t>(x * 29 + y * 53) & 0xFFu;
  const uint32_t red = static_cast<uint32_t>(x * 37 + y * 11) & 0xFFu;
  const uint32_t green = static_cast<uint32_t>(x * 5 ^ y * 91) & 0xFFu;
  const uint32_t blue = static_cast<uint32_t>(x * y + 17) & 0xFFu;
  return alpha << 24 | red << 16 | green << 8 | blue;
}

// An input event as a line's item: what it is, and the key's name, the text or the button.
std::string describe(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
      return std::string(event.key.repeat != 0 ? "repeat " : "keydown ") +
             SDL_GetKeyName(event.key.keysym.sym);
    case SDL_KEYUP:
      return std::string("keyup ") + SDL_GetKeyName(event.key.keysym.sym);
    case SDL_TEXTINPUT:
      return std::string("text ") + event.text.text;
    case SDL_MOUSEBUTTONDOWN:
      return "press " + std::to_string(event.button.button);
    case SDL_MOUSEBUTTONUP:
      return "release " + std::to_string(event.button.button);
    case SDL_MOUSEWHEEL:
      return "wheel";
    default:
      return "move";
  }
}

// The golden picture's scene (tests/golden/text.png), saved as FILE.
bool saveText(const std::string& file) {
  return goldenTextScene().savePNG(file);
}

struct Probe {
  std::unique_ptr<DrawingWindow> window;
  std::unique_ptr<DrawingInputState> input;
  long frame = 0;
  bool events = false;

  void step() {
    input->update();
    if (events && !input->events().empty()) {
      std::string line = "events";
      for (const SDL_Event& event : input->events()) {
        line += (line == "events" ? " " : ", ") + describe(event);
      }
      std::cout << line << std::endl;
    }
    for (SDL_Keycode key : input->pressedKeys()) {
      std::cout << "key " << SDL_GetKeyName(key) << " place-w-pressed "
                << input->scancodePressed(SDL_SCANCODE_W) << std::endl;
    }
    if (!input->text().empty()) std::cout << "text " << input->text() << std::endl;
    for (const auto& step : input->mousePath()) {
      std::cout << "mouse " << step.x << " " << step.y << " buttons " << step.buttons << std::endl;
    }
    if (input->wheelY() != 0 || input->wheelX() != 0) {
      std::cout << "wheel " << input->wheelX() << " " << input->wheelY() << std::endl;
    }
    if (input->focusGained()) std::cout << "focus gained" << std::endl;
    if (input->focusLost()) std::cout << "focus lost" << std::endl;
    window->renderFrame();
    if (frame++ == 0) std::cout << "ready " << window->width << " " << window->height << std::endl;
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  int scale = 1;
  bool frameLoop = false;
  std::string wait;
  static Probe probe;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--scale" && i + 1 < argc) {
      scale = std::atoi(argv[++i]);
    } else if (arg == "--frame-loop") {
      frameLoop = true;
    } else if (arg == "--wait-for-key" || arg == "--wait-with-poll") {
      wait = arg;
    } else if (arg == "--events") {
      probe.events = true;
    } else if (arg == "--text" && i + 1 < argc) {
      std::cout << (saveText(argv[++i]) ? "saved " : "not saved ") << argv[i] << std::endl;
    }
  }
  if (scale == 1) {
    probe.window = std::make_unique<DrawingWindow>(kWidth, kHeight, false);
  } else {
    probe.window = std::make_unique<DrawingScaledWindow>(kWidth, kHeight, scale);
  }
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) probe.window->setPixelColour(x, y, pattern(x, y));
  }
  if (wait == "--wait-with-poll") {
    std::cout << "waiting" << std::endl;
    SDL_Event event;
    while (!probe.window->pollForInputEvents(event) || event.type != SDL_KEYDOWN ||
           event.key.keysym.sym != SDLK_g) {
    }
    std::cout << "got g" << std::endl;
  }
  probe.input = std::make_unique<DrawingInputState>(*probe.window);
  if (wait == "--wait-for-key") {
    std::cout << "waiting" << std::endl;
    do {
      probe.input->update();
    } while (!probe.input->keyPressed(SDLK_g));
    std::cout << "got g" << std::endl;
  }
  if (frameLoop) DrawingFrameLoop::run([] { probe.step(); });
  while (true) probe.step();
}
