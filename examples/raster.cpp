// Rasterises a small model of ModelTriangles: each vertex is projected through a pinhole camera
// onto the canvas, and each triangle filled with a depth buffer so nearer surfaces hide farther
// ones. The model turns slowly.

#include <drawing/DrawingScaledWindow.h>

#include "ExampleOptions.h"
#include "renderer/RasterScene.h"

int main(int argc, char* argv[]) {
  ExampleOptions options = ExampleOptions::parse(argc, argv);
  DrawingScaledWindow window(scene::kWidth, scene::kHeight, options.scale);
  for (long frame = 0; options.keepGoing(frame); ++frame) {
    options.takeInput(window);
    drawRasterScene(window, static_cast<float>(options.frameNumber(frame)) * 0.01f);
    options.present(window);
    options.endFrame(window);
  }
  return options.finish(window);
}
