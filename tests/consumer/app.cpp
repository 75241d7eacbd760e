// A tiny outside application: opens a window, draws a diagonal, saves the frame. It includes the
// library's headers both ways: <drawing/X.h>, and the bare name. It also measures text and
// resolves light, so every library the package passes on (SDL_ttf among them) must link.
#include <drawing/DrawingLightFrame.h>
#include <drawing/DrawingText.h>
#include <drawing/DrawingWindow.h>

#include "Colour.h"

#ifdef EXPECT_CXX20
static_assert(__cplusplus >= 202002L, "the library's flags must not choose the C++ standard");
#endif

int main(int argc, char* argv[]) {
  if (argc != 2) return 2;
  DrawingWindow window(32, 24, false);
  const uint32_t white = Colour(255, 255, 255).packed();
  for (size_t i = 0; i < window.height; ++i) window.setPixelColour(i, i, white);
  window.renderFrame();
  DrawingText text;
  DrawingLightFrame light(2, 2);
  light.addSample(0, 0, glm::vec3(1.0f));
  if (text.measure("text", 12).width <= 0 || light.resolve().pixelBuffer[0] != 0xFFFFFFFFu)
    return 3;
  return window.savePPM(argv[1]) ? 0 : 1;
}
