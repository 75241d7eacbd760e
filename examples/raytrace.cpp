// Ray-traces the raster example's scene progressively on all cores (RayTracer.h): each frame
// adds one anti-aliased sample a pixel, lit by a random point of an area light, to a
// DrawingLightFrame, and shows the running mean, so the picture converges (soft shadows, smooth
// edges) while the window stays responsive. With --frames N it traces N samples a pixel.
// Tracing stops at 4096 samples a pixel; the picture is converged long before. --save FILE.pfm
// or FILE.hdr saves the linear light itself (the means), not the 8-bit picture. --passes A-B
// traces those passes alone and --film FILE.npy saves their light frame whole, to merge with
// other ranges' films; with --checkpoint N and --resume, a killed render goes on where its last
// film ends (ExampleOptions.h).

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <drawing/DrawingLightFrame.h>
#include <drawing/DrawingScaledWindow.h>

#include "ExampleOptions.h"
#include "renderer/RayTracer.h"

namespace {

constexpr uint32_t kMostSamples = 4096;

}  // namespace

int main(int argc, char* argv[]) {
  ExampleOptions options = ExampleOptions::parse(argc, argv, nullptr, true);
  DrawingScaledWindow window(scene::kWidth, scene::kHeight, options.scale);
  DrawingLightFrame light(scene::kWidth, scene::kHeight);
  const std::vector<ModelTriangle> model = scene::makeModel(0.0f);
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  // A range of passes is traced whole; otherwise tracing stops at the most samples.
  const long resumed = options.resumeLight(light);
  uint32_t samples = static_cast<uint32_t>(resumed);
  if (resumed > 0) light.resolveInto(window);
  for (long frame = resumed; options.keepGoing(frame); ++frame) {
    options.takeInput(window);
    if (samples < kMostSamples || options.passRange) {
      tracer::tracePass(light, model, options.passSeed(samples++), threads);
      light.resolveInto(window);
      options.passDone(light, samples);
    }
    options.present(window, " · " + std::to_string(samples) + " samples");
    options.endFrame(window);
  }
  return options.finish(window, light);
}
