// Loading a generated OBJ of 1,000,000 triangles (a 1000 x 500 grid of quads, with texture
// points): DrawingModel::load beside tinyobjloader's parse of the same file, which stops at its
// index lists (no triangles made). Peak resident memory after each is reported as a counter.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <tiny_obj_loader.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "DrawingModel.h"
#include "RatioReporter.h"

namespace {

const char* const kObjPath = "/tmp/drawing-bench-million.obj";

void writeGrid() {
  static bool written = false;
  if (written) return;
  std::ofstream out(kObjPath);
  constexpr int kColumns = 1000, kRows = 500;
  for (int y = 0; y <= kRows; ++y) {
    for (int x = 0; x <= kColumns; ++x) {
      out << "v " << x * 0.01 << " " << y * 0.01 << " " << ((x * 7 + y * 3) % 11) * 0.001 << "\n";
      out << "vt " << x / double(kColumns) << " " << y / double(kRows) << "\n";
    }
  }
  for (int y = 0; y < kRows; ++y) {
    for (int x = 0; x < kColumns; ++x) {
      const int a = y * (kColumns + 1) + x + 1, b = a + 1, c = a + kColumns + 2,
                d = a + kColumns + 1;
      out << "f " << a << "/" << a << " " << b << "/" << b << " " << c << "/" << c << " " << d
          << "/" << d << "\n";
    }
  }
  written = true;
}

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void LoadObj_drawingModel(benchmark::State& state) {
  writeGrid();
  size_t triangles = 0;
  for (auto _ : state) {
    const DrawingModel model = DrawingModel::load(kObjPath);
    triangles = model.triangles.size();
    benchmark::DoNotOptimize(model.triangles.data());
  }
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["peak_MB"] = peakMegabytes();
}

void LoadObj_tinyobjloader(benchmark::State& state) {
  writeGrid();
  size_t indices = 0;
  for (auto _ : state) {
    tinyobj::ObjReader reader;
    reader.ParseFromFile(kObjPath);
    indices = reader.GetShapes().empty() ? 0 : reader.GetShapes()[0].mesh.indices.size();
    benchmark::DoNotOptimize(indices);
  }
  state.counters["triangles"] = static_cast<double>(indices) / 3.0;
  state.counters["peak_MB"] = peakMegabytes();
}

BENCHMARK(LoadObj_drawingModel)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LoadObj_tinyobjloader)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter({{"load a 1,000,000-triangle OBJ / tinyobjloader's parse",
                           "LoadObj_drawingModel", "LoadObj_tinyobjloader", "<= 1.2"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  std::remove(kObjPath);
  benchmark::Shutdown();
  return 0;
}
