// One pass of the raytrace example (a sample for every pixel of its frame) traced on one thread
// and on every core, and the speed-up.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <thread>

#include "DrawingLightFrame.h"
#include "RatioReporter.h"
#include "renderer/RayTracer.h"

namespace {

void traceFrame(benchmark::State& state, unsigned threads) {
  // Frame and model are built before the timed loop, so their cost stays out of the measurement.
  DrawingLightFrame light(scene::kWidth, scene::kHeight);
  const std::vector<ModelTriangle> model = scene::makeModel(0.0f);
  uint32_t pass = 0;
  for (auto _ : state) {
    tracer::tracePass(light, model, pass++, threads);
    benchmark::DoNotOptimize(light.samples(0, 0));
  }
  state.counters["threads"] = threads;
}

void Trace_oneThread(benchmark::State& state) {
  traceFrame(state, 1);
}

void Trace_allCores(benchmark::State& state) {
  // hardware_concurrency may return 0 when the core count is unknown; the max turns that into 1
  // thread.
  traceFrame(state, std::max(1u, std::thread::hardware_concurrency()));
}

// Wall-clock time shows the speed-up; CPU time would by default count the main thread alone.
BENCHMARK(Trace_oneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Trace_allCores)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the flags it knows, so anything left ends the program before a
  // benchmark runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter({{"speed-up: a 320x240 pass traced on one thread / on all cores",
                           "Trace_oneThread", "Trace_allCores", ">= 1.8"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
