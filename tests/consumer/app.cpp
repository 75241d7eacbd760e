// A tiny outside application: opens a window, draws a diagonal, saves the frame.
#include "DrawingWindow.h"

int main(int argc, char* argv[]) {
  if (argc != 2) return 2;
  DrawingWindow window(32, 24, false);
  for (size_t i = 0; i < window.height; ++i) window.setPixelColour(i, i, 0xFFFFFFFF);
  window.renderFrame();
  return window.savePPM(argv[1]) ? 0 : 1;
}
