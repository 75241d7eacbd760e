// The render over MPI ranks, timed on rank 0 from a barrier to the last tile's landing: the tiles
// example's scene by tiles (its throughput, in samples a second), and by passes the reduction of
// the ranks' sums against one pass of tracing. A plain MPI program rather than a Google Benchmark
// one: every rank must run each timing the same number of times, in step, which a time-bound loop
// per process does not give. bench/ranks.py runs it over ranks, cores and namespace hosts and
// prints the ratios.
//
//   ranks_bench [--threads N] [--samples N] [--repeat N]
// prints, on rank 0, "key value" lines: ranks, threads, tiles_seconds (the best of the repeats),
// samples_per_second, reduce_seconds and pass_seconds (medians).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <mpi.h>

#include <drawing/DrawingLightFrame.h>
#include <drawing/DrawingMpiRender.h>

#include "renderer/RayTracer.h"

namespace {

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
  DrawingMpiRender render(argc, argv);
  unsigned threads = 1;
  uint32_t samples = 64;
  int repeat = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    const long value = std::strtol(argv[i + 1], nullptr, 10);
    if (value < 1) render.fail("usage: ranks_bench [--threads N] [--samples N] [--repeat N]");
    if (arg == "--threads") threads = static_cast<unsigned>(value);
    if (arg == "--samples") samples = static_cast<uint32_t>(value);
    if (arg == "--repeat") repeat = static_cast<int>(value);
  }
  const std::vector<ModelTriangle> model = scene::makeModel(0.0f);
  DrawingLightFrame light(scene::kWidth, scene::kHeight);
  const auto tiles = DrawingMpiRender::tilesFromTheCentre(light.width(), light.height(), 32);
  const auto trace = [&](DrawingLightFrame& into, const DrawingMpiRender::Tile& tile,
                         uint32_t pass) {
    for (size_t y = tile.y; y < tile.y + tile.height; ++y) {
      for (size_t x = tile.x; x < tile.x + tile.width; ++x) {
        into.addSample(x, y, tracer::sample(model, int(x), int(y), pass));
      }
    }
  };
  // Seconds from a barrier to the end of `work` on every rank.
  const auto timed = [&](auto&& work) {
    MPI_Barrier(MPI_COMM_WORLD);
    const auto start = std::chrono::steady_clock::now();
    work();
    MPI_Barrier(MPI_COMM_WORLD);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  render.renderTiles(light, tiles, 0, 1, threads, trace);  // warm: pages, caches, connections
  std::vector<double> tileSeconds, reduceSeconds, passSeconds;
  for (int i = 0; i < repeat; ++i) {
    light.clear();
    tileSeconds.push_back(
        timed([&] { render.renderTiles(light, tiles, 0, samples, threads, trace); }));
  }
  for (int i = 0; i < 4 * repeat; ++i) {
    reduceSeconds.push_back(
        timed([&] { render.renderPasses(light, tiles, 0, 0, threads, trace); }));
  }
  const double reduce = median(reduceSeconds);
  const uint32_t passes = 4 * static_cast<uint32_t>(render.ranks());
  for (int i = 0; i < repeat; ++i) {
    light.clear();
    const double seconds =
        timed([&] { render.renderPasses(light, tiles, 0, passes, threads, trace); });
    passSeconds.push_back((seconds - reduce) / passes);
  }
  if (render.rank() == 0) {
    const double best = *std::min_element(tileSeconds.begin(), tileSeconds.end());
    std::printf(
        "ranks %d\nthreads %u\ntiles_seconds %.6f\nsamples_per_second %.0f\n"
        "reduce_seconds %.6f\npass_seconds %.6f\n",
        render.ranks(), threads, best, double(light.width() * light.height()) * samples / best,
        reduce, median(passSeconds));
  }
  return 0;
}
