// Presenting in the browser, against the page's own limit: renderFrame of a 1280 × 720 frame
// beside a bare putImageData of the same picture from JavaScript (an ImageData made once), the
// frame's conversion on its own, a memcpy of the frame inside WebAssembly, and the browser's turn
// that renderFrame gives. Triangles filled on the CPU show what the build's form (ASYNCIFY or the
// frame function) costs the program's own code. Run in headless Chromium by
// `tests/web/run.py --bench`, which prints the table.

#include <benchmark/benchmark.h>
#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <drawing/CanvasTriangle.h>
#include <drawing/DrawingCanvas.h>
#include <drawing/DrawingWindow.h>

#include "DrawingWebCanvas.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

DrawingWindow& window() {
  static DrawingWindow shared(kWidth, kHeight, false);
  static bool drawn = false;
  if (!drawn) {
    std::mt19937 random(7);
    for (uint32_t& pixel : shared.pixelBuffer) pixel = 0xFF000000u | (random() & 0xFFFFFFu);
    drawn = true;
  }
  return shared;
}

// The page's limit: the same picture as an ImageData the page already holds, put on the canvas.
// (JavaScript, which clang-format would break.)
// clang-format off
EM_JS(void, prepareBareImage, (const uint32_t* words, int width, int height), {
  var image = new ImageData(width, height);
  var source = HEAPU8.subarray(words, words + width * height * 4);
  for (var i = 0; i < source.length; i += 4) {
    image.data[i] = source[i + 2];
    image.data[i + 1] = source[i + 1];
    image.data[i + 2] = source[i];
    image.data[i + 3] = 255;
  }
  Module["bareImage"] = image;
  Module["bareContext"] = Module["canvas"].getContext("2d", {alpha: false});
});
// clang-format on
// (JavaScript, which clang-format would break.)
// clang-format off
EM_JS(void, putBareImage, (), { Module["bareContext"].putImageData(Module["bareImage"], 0, 0); });
// clang-format on

void BM_RenderFrame(benchmark::State& state) {
  DrawingWindow& shown = window();
  for (auto _ : state) shown.renderFrame();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BarePutImageData(benchmark::State& state) {
  DrawingWindow& shown = window();
  shown.renderFrame();  // the canvas at the frame's size, its context made
  prepareBareImage(shown.pixelBuffer.data(), kWidth, kHeight);
  for (auto _ : state) putBareImage();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_BarePutImageData)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PresentWithoutTheBrowsersTurn(benchmark::State& state) {
  DrawingWindow& shown = window();
  for (auto _ : state) {
    DrawingWebCanvas::present(nullptr, shown.pixelBuffer.data(), shown.pixelBuffer.size(),
                              shown.width, shown.height);
  }
}
BENCHMARK(BM_PresentWithoutTheBrowsersTurn)->Unit(benchmark::kMillisecond)->UseRealTime();

// The copy out of the build's shared memory that an ImageData needs.
// (JavaScript, which clang-format would break.)
// clang-format off
EM_JS(void, copyOutOfSharedMemory, (const uint32_t* words, int count), {
  if (!Module["copyTarget"]) Module["copyTarget"] = new Uint8ClampedArray(count * 4);
  Module["copyTarget"].set(HEAPU8.subarray(words, words + count * 4));
});
// clang-format on

void BM_CopyOutOfSharedMemory(benchmark::State& state) {
  const std::vector<uint32_t>& frame = window().pixelBuffer;
  for (auto _ : state) copyOutOfSharedMemory(frame.data(), static_cast<int>(frame.size()));
}
BENCHMARK(BM_CopyOutOfSharedMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TheBrowsersTurn(benchmark::State& state) {
  for (auto _ : state) DrawingWebCanvas::yieldToBrowser();
}
BENCHMARK(BM_TheBrowsersTurn)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_MemcpyOfTheFrame(benchmark::State& state) {
  const std::vector<uint32_t>& source = window().pixelBuffer;
  std::vector<uint32_t> target(source.size());
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), source.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_MemcpyOfTheFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FillTriangles(benchmark::State& state) {
  DrawingWindow& shown = window();
  std::mt19937 random(11);
  std::uniform_real_distribution<float> x(0, kWidth), y(0, kHeight);
  std::vector<CanvasTriangle> triangles;
  for (int i = 0; i < 2000; ++i) {
    triangles.emplace_back(CanvasPoint(x(random), y(random)), CanvasPoint(x(random), y(random)),
                           CanvasPoint(x(random), y(random)));
  }
  DrawingCanvas canvas(shown.view());
  for (auto _ : state) {
    uint32_t colour = 0xFF102030u;
    for (const CanvasTriangle& triangle : triangles) canvas.fillTriangle(triangle, colour += 977);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FillTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  emscripten_force_exit(0);
}
