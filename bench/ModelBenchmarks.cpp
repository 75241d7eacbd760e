// Loading a generated OBJ of 1,000,000 triangles as exporters write them: a UV sphere with
// positions, texture points and normals (v, vt, vn) and faces "f a/b/c a/b/c a/b/c", about
// 100 MB. DrawingModel::load builds the mesh alone, then the mesh and the ModelTriangles, on one
// thread and on two, beside tinyobjloader's LoadObj of the same file in the same run, and beside
// fast_obj's fast_obj_read when the benchmark is built with it (-DDRAWING_FAST_OBJ_DIR).
//
//   model_bench [benchmark flags]       the timings and their ratios
//   model_bench --peak mesh|triangles   loads once (on one thread) and prints the peak resident
//                                       memory (a fresh process, so that no other load's peak
//                                       hides it)

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tiny_obj_loader.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "DrawingModel.h"
#include "RatioReporter.h"

#ifdef DRAWING_BENCH_FAST_OBJ
#include <fast_obj.h>
#endif

namespace {

// Both loaders read one generated file at this path, so their times are for identical input. Each
// benchmark first calls writeSphere, which does nothing once the file exists, and then loads the
// file afresh in each iteration. main either runs them through RatioReporter or, with --peak, does
// one load and prints the process's memory high-water mark before and after it.
const char* const kObjPath = "/tmp/drawing-bench-sphere.obj";

// A sphere of `rings` × `segments` quads, each written as two triangles: 2 × 707 × 707 ≈ 10^6.
void writeSphere() {
  struct stat info {};
  if (stat(kObjPath, &info) == 0 && info.st_size > 0) return;
  constexpr int kRings = 707, kSegments = 708;
  // Written under a name of this process's own and renamed: two benchmarks at once never mix.
  const std::string temporary = std::string(kObjPath) + ".part" + std::to_string(getpid());
  std::FILE* out = std::fopen(temporary.c_str(), "w");
  for (int ring = 0; ring <= kRings; ++ring) {
    const double theta = M_PI * ring / kRings;
    for (int segment = 0; segment <= kSegments; ++segment) {
      const double phi = 2 * M_PI * segment / kSegments;
      const double x = std::sin(theta) * std::cos(phi), y = std::cos(theta),
                   z = std::sin(theta) * std::sin(phi);
      std::fprintf(out, "v %.6f %.6f %.6f\nvt %.6f %.6f\nvn %.6f %.6f %.6f\n", x, y, z,
                   static_cast<double>(segment) / kSegments, 1 - static_cast<double>(ring) / kRings,
                   x, y, z);
    }
  }
  for (int ring = 0; ring < kRings; ++ring) {
    for (int segment = 0; segment < kSegments; ++segment) {
      const int a = ring * (kSegments + 1) + segment + 1, b = a + 1, c = a + kSegments + 1,
                d = c + 1;
      std::fprintf(out, "f %d/%d/%d %d/%d/%d %d/%d/%d\nf %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, c,
                   c, c, b, b, b, b, b, b, c, c, c, d, d, d);
    }
  }
  std::fclose(out);
  std::rename(temporary.c_str(), kObjPath);
}

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in kilobytes. It is a high-water mark, so it does not fall when memory
  // is freed.
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

DrawingModel loadDrawing(bool triangles, unsigned threads = 1) {
  DrawingModel::Options options;
  options.triangles = triangles;
  options.threads = threads;
  return DrawingModel::load(kObjPath, options);
}

void LoadObj_drawingMesh(benchmark::State& state) {
  writeSphere();
  size_t triangles = 0;
  for (auto _ : state) {
    // The model is destroyed at the end of each iteration, so freeing it is part of the time, as
    // it is for the tinyobjloader containers.
    const DrawingModel model = loadDrawing(false);
    // No ModelTriangles are asked for here, so the count comes from materialOf instead.
    triangles = model.materialOf.size();
    benchmark::DoNotOptimize(model.corners.data());
  }
  state.counters["triangles"] = static_cast<double>(triangles);
}

void LoadObj_drawingMesh2threads(benchmark::State& state) {
  writeSphere();
  for (auto _ : state) {
    const DrawingModel model = loadDrawing(false, 2);
    benchmark::DoNotOptimize(model.corners.data());
  }
}

void LoadObj_drawingTriangles2threads(benchmark::State& state) {
  writeSphere();
  for (auto _ : state) {
    const DrawingModel model = loadDrawing(true, 2);
    benchmark::DoNotOptimize(model.triangles.data());
  }
}

void LoadObj_drawingTriangles(benchmark::State& state) {
  writeSphere();
  size_t triangles = 0;
  for (auto _ : state) {
    const DrawingModel model = loadDrawing(true);
    triangles = model.triangles.size();
    benchmark::DoNotOptimize(model.triangles.data());
  }
  state.counters["triangles"] = static_cast<double>(triangles);
}

void LoadObj_tinyobjloader(benchmark::State& state) {
  writeSphere();
  size_t indices = 0;
  for (auto _ : state) {
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warning, error;
    tinyobj::LoadObj(&attrib, &shapes, &materials, &warning, &error, kObjPath);
    indices = shapes.empty() ? 0 : shapes[0].mesh.indices.size();
    benchmark::DoNotOptimize(attrib.vertices.data());
  }
  state.counters["triangles"] = static_cast<double>(indices) / 3.0;
}

#ifdef DRAWING_BENCH_FAST_OBJ
void LoadObj_fastObj(benchmark::State& state) {
  writeSphere();
  size_t faces = 0;
  for (auto _ : state) {
    fastObjMesh* mesh = fast_obj_read(kObjPath);
    faces = mesh->face_count;
    benchmark::DoNotOptimize(mesh->indices);
    fast_obj_destroy(mesh);
  }
  state.counters["triangles"] = static_cast<double>(faces);
}
BENCHMARK(LoadObj_fastObj)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(LoadObj_drawingMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadObj_drawingTriangles)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadObj_drawingMesh2threads)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadObj_drawingTriangles2threads)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadObj_tinyobjloader)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--peak") == 0) {
    writeSphere();
    struct stat info {};
    stat(kObjPath, &info);
    const double before = peakMegabytes();
    const DrawingModel model = loadDrawing(std::strcmp(argv[2], "triangles") == 0);
    std::cout << "peak resident memory loading the " << static_cast<double>(info.st_size) / 1e6
              << " MB file (" << argv[2] << "): " << peakMegabytes() << " MB (" << before
              << " MB before)\n";
    return 0;
  }
  // Every load meets the allocator as a program's first load does. Left to itself, glibc raises
  // its mapping threshold after the first large free, and a loader whose lists are under 32 MiB
  // (fast_obj's, growing by realloc) then reuses the heap's pages across iterations unzeroed,
  // which no program loading a model once sees.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::vector<RatioReporter::Row> rows = {
      {"load the 1,000,000-triangle sphere, mesh / tinyobjloader LoadObj", "LoadObj_drawingMesh",
       "LoadObj_tinyobjloader", "<= 0.2"},
      {"the same with ModelTriangles / tinyobjloader LoadObj", "LoadObj_drawingTriangles",
       "LoadObj_tinyobjloader", "<= 0.4"},
      {"mesh on 2 threads / tinyobjloader LoadObj", "LoadObj_drawingMesh2threads",
       "LoadObj_tinyobjloader", "report"},
      {"ModelTriangles on 2 threads / tinyobjloader LoadObj", "LoadObj_drawingTriangles2threads",
       "LoadObj_tinyobjloader", "report"}};
#ifdef DRAWING_BENCH_FAST_OBJ
  rows.push_back({"the mesh, one thread / fast_obj's fast_obj_read", "LoadObj_drawingMesh",
                  "LoadObj_fastObj", "<= 1.0"});
  rows.push_back({"mesh and ModelTriangles, one thread / fast_obj's fast_obj_read",
                  "LoadObj_drawingTriangles", "LoadObj_fastObj", "<= 1.3"});
#endif
  RatioReporter reporter(rows);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
