// A program for the browser tests: it shows a known frame (plain, or scaled by --scale N) and
// says on its console what the input state saw each frame, so that the harness can send real
// browser input and read back what arrived. "ready W H" follows the first frame shown.
// --wait-for-key and --wait-with-poll first wait for the G key without drawing, through the input
// state or through pollForInputEvents: the page must still get its input to them.
//   web_probe [--scale N] [--frame-loop] [--wait-for-key | --wait-with-poll]

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include <drawing/DrawingFrameLoop.h>
#include <drawing/DrawingInputState.h>
#include <drawing/DrawingScaledWindow.h>
#include <drawing/DrawingWindow.h>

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

struct Probe {
  std::unique_ptr<DrawingWindow> window;
  std::unique_ptr<DrawingInputState> input;
  long frame = 0;

  void step() {
    input->update();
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
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--scale" && i + 1 < argc) {
      scale = std::atoi(argv[++i]);
    } else if (arg == "--frame-loop") {
      frameLoop = true;
    } else if (arg == "--wait-for-key" || arg == "--wait-with-poll") {
      wait = arg;
    }
  }
  static Probe probe;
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
