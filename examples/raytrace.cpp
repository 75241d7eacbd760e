// Ray-traces the raster example's scene on all cores (RayTracer.h). The image builds up a band
// of rows per frame, so the window stays responsive while it traces.

#include <algorithm>
#include <thread>
#include <vector>

#include <drawing/DrawingWindow.h>

#include "ExampleOptions.h"
#include "renderer/RayTracer.h"

namespace {

constexpr int kRowsPerFrame = 30;

}  // namespace

int main(int argc, char* argv[]) {
  ExampleOptions options = ExampleOptions::parse(argc, argv);
  DrawingWindow window(scene::kWidth, scene::kHeight, false);
  const std::vector<ModelTriangle> model = scene::makeModel(0.0f);
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  SDL_Event event;
  int nextRow = 0;
  for (long frame = 0; options.keepGoing(frame); ++frame) {
    window.pollForInputEvents(event);
    const int end = std::min(scene::kHeight, nextRow + kRowsPerFrame);
    tracer::traceRows(window, model, nextRow, end, threads);
    nextRow = end;
    window.renderFrame();
    options.endFrame(window);
  }
  return options.finish(window);
}
