// Filled triangles with colours interpolated at each pixel and a depth test, through
// DrawingCanvas beside the loop a newcomer writes (a bounding box, floating-point edge functions
// at each pixel, setPixelColour), on the same scene; and lines and circles, for their figures.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "CanvasTriangle.h"
#include "DrawingCanvas.h"
#include "DrawingDepthBuffer.h"
#include "DrawingFrame.h"
#include "RatioReporter.h"

namespace {

// Times triangle filling two ways on one shared scene, and times lines and circles on inputs of
// their own. scene() builds its triangle list on the first call and hands the same list to later
// callers, so the library's canvas and the plain loop do the same work. Each benchmark draws into
// its own frame, which it keeps across passes, and reports how many shapes it handled. main runs
// them through a RatioReporter, which then prints the ratios listed in kRatios.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct Corner {
  CanvasPoint point;
  uint32_t colour;
};

// Three layers of a mesh of 16-pixel cells, two triangles a cell, at different depths and
// jittered, drawn far layer first so that every pixel passes the depth test each time: 7,200
// triangles covering the frame three times.
const std::vector<std::array<Corner, 3>>& scene() {
  static const std::vector<std::array<Corner, 3>> triangles = [] {
    std::vector<std::array<Corner, 3>> list;
    // The fixed seed gives the same scene on each run, so figures from different runs can be
    // compared.
    std::mt19937 random(1);
    std::uniform_real_distribution<float> jitter(-3, 3);
    std::uniform_int_distribution<uint32_t> colour(0, 0xFFFFFF);
    for (int layer = 0; layer < 3; ++layer) {
      // The depths are 0.2, 0.5 and 0.8, and greater means nearer. The jitter below moves a depth
      // by at most 0.003, so the layers never cross.
      const float depth = 0.2f + 0.3f * static_cast<float>(layer);
      std::vector<CanvasPoint> grid;
      for (int y = 0; y <= kHeight / 16; ++y) {
        for (int x = 0; x <= kWidth / 16; ++x) {
          // Vertices on the border stay unjittered, so each layer reaches exactly to the frame's
          // edges and leaves no gaps there.
          const bool edge = x == 0 || y == 0 || x == kWidth / 16 || y == kHeight / 16;
          grid.emplace_back(static_cast<float>(16 * x) + (edge ? 0 : jitter(random)),
                            static_cast<float>(16 * y) + (edge ? 0 : jitter(random)),
                            depth + 0.001f * jitter(random));
        }
      }
      // A row of 40 cells has 41 vertices, so vertex (i, j) is at j * 41 + i; (1, 2) is at 83.
      const int across = kWidth / 16 + 1;
      for (int y = 0; y < kHeight / 16; ++y) {
        for (int x = 0; x < kWidth / 16; ++x) {
          // Each call draws a new colour, so triangles that share a vertex usually have different
          // colours there.
          const auto at = [&](int i, int j) {
            return Corner{
                grid[static_cast<size_t>(j) * static_cast<size_t>(across) + static_cast<size_t>(i)],
                0xFF000000 | colour(random)};
          };
          // The cell is split along the diagonal from its top right to its bottom left corner, and
          // both halves list their corners in the same turning direction.
          list.push_back({at(x, y), at(x + 1, y), at(x, y + 1)});
          list.push_back({at(x + 1, y), at(x + 1, y + 1), at(x, y + 1)});
        }
      }
    }
    return list;
  }();
  return triangles;
}

void Triangles_drawing(benchmark::State& state) {
  DrawingFrame frame(kWidth, kHeight);
  DrawingDepthBuffer depth(kWidth, kHeight);
  for (auto _ : state) {
    // Without clearing, the depths of the last pass would reject the far layers and later passes
    // would draw less.
    depth.clear();
    DrawingCanvas canvas(frame, depth);
    for (const auto& t : scene()) {
      canvas.fillTriangle(CanvasTriangle(t[0].point, t[1].point, t[2].point), t[0].colour,
                          t[1].colour, t[2].colour);
    }
    benchmark::DoNotOptimize(frame.pixelBuffer.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scene().size()));
}

// What a newcomer writes: the box around the triangle, three edge functions in floating point at
// each pixel centre, the depth test, each channel interpolated, setPixelColour.
void Triangles_plainLoop(benchmark::State& state) {
  DrawingFrame frame(kWidth, kHeight);
  std::vector<float> depth(static_cast<size_t>(kWidth) * kHeight);
  for (auto _ : state) {
    std::fill(depth.begin(), depth.end(), 0.0f);
    for (const auto& t : scene()) {
      const CanvasPoint &a = t[0].point, &b = t[1].point, &c = t[2].point;
      // Twice the signed area. Dividing by it below makes the weights positive inside the triangle
      // whichever way its corners turn; zero means a degenerate triangle and would divide by zero.
      const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
      if (area == 0) continue;
      // The box is clamped to the frame, as setPixelColour and the depth index below take unsigned
      // positions.
      const int left = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
      const int right =
          std::min(kWidth - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
      const int top = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
      const int bottom =
          std::min(kHeight - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
      for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
          const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
          // w0 is the share of the triangle opposite corner a: 1 at a and 0 along the edge from b
          // to c. w2 is the remainder, so the three add up to 1.
          const float w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
          const float w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
          const float w2 = 1 - w0 - w1;
          if (w0 < 0 || w1 < 0 || w2 < 0) continue;
          const float z = w0 * a.depth + w1 * b.depth + w2 * c.depth;
          float& nearest = depth[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)];
          // Equal depth is rejected, so the first triangle drawn keeps a tied pixel.
          if (z <= nearest) continue;
          nearest = z;
          uint32_t colour = 0xFF000000;
          for (const int shift : {16, 8, 0}) {
            const float value = w0 * static_cast<float>(t[0].colour >> shift & 0xFF) +
                                w1 * static_cast<float>(t[1].colour >> shift & 0xFF) +
                                w2 * static_cast<float>(t[2].colour >> shift & 0xFF);
            // Adding a half before truncating rounds to nearest: 127.6 becomes 128.1 and is stored
            // as 128.
            colour |= static_cast<uint32_t>(value + 0.5f)  // NOLINT(bugprone-incorrect-roundings)
                      << shift;
          }
          frame.setPixelColour(static_cast<size_t>(x), static_cast<size_t>(y), colour);
        }
      }
    }
    benchmark::DoNotOptimize(frame.pixelBuffer.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scene().size()));
}

// 10,000 lines of every direction and length up to the frame's size.
void Lines_drawing(benchmark::State& state) {
  DrawingFrame frame(kWidth, kHeight);
  std::mt19937 random(2);
  std::uniform_int_distribution<int> x(0, kWidth - 1), y(0, kHeight - 1);
  // The end points are drawn before timing starts, so the loop measures line drawing alone.
  std::vector<std::array<int, 4>> lines(10000);
  for (auto& l : lines) l = {x(random), y(random), x(random), y(random)};
  for (auto _ : state) {
    DrawingCanvas canvas(frame);
    for (const auto& l : lines) canvas.line(l[0], l[1], l[2], l[3], 0xFFFFFFFF);
    benchmark::DoNotOptimize(frame.pixelBuffer.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
}

void FilledCircles_drawing(benchmark::State& state) {
  DrawingFrame frame(kWidth, kHeight);
  for (auto _ : state) {
    DrawingCanvas canvas(frame);
    // The largest circle spans 120 to 520 across and 40 to 440 down, so none is clipped by the
    // frame.
    for (int r = 1; r <= 200; ++r)
      canvas.fillCircle(kWidth / 2, kHeight / 2, r, 0xFF000000u | static_cast<uint32_t>(r));
    benchmark::DoNotOptimize(frame.pixelBuffer.data());
  }
  state.SetItemsProcessed(state.iterations() * 200);
}

BENCHMARK(Triangles_drawing)->Unit(benchmark::kMillisecond);
BENCHMARK(Triangles_plainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(Lines_drawing)->Unit(benchmark::kMillisecond);
BENCHMARK(FilledCircles_drawing)->Unit(benchmark::kMillisecond);

// The second and third strings must match the names registered above, so renaming a benchmark
// means changing its row as well.
const std::vector<RatioReporter::Row> kRatios = {
    {"7,200 interpolated depth-tested triangles / plain loop", "Triangles_drawing",
     "Triangles_plainLoop", "report"},
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize takes the flags it knows out of argv; anything left over ends the program with
  // status 1.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(kRatios);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
