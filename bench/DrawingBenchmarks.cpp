// The library's hot paths, each measured beside a baseline in the same run, and the ratios
// printed at the end. Run it under a display (xvfb-run) so that renderFrame reaches a real one.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "BenchScratch.h"
#include "DrawingWindow.h"
#include "ModelTriangle.h"
#include "RatioReporter.h"

namespace {

constexpr size_t kWidth = 1920;
constexpr size_t kHeight = 1080;
// Both paths are made during static initialisation, which creates the scratch folder before main
// starts. The pointers stay good because a deque's push_back never moves the strings already in
// it.
const char* const kPpmPath = BenchScratch::path("drawing-bench.ppm");
const char* const kBmpPath = BenchScratch::path("drawing-bench.bmp");

// One window shared by the 1920x1080 benchmarks, opened at the first call and kept until exit, so
// opening it falls outside the timed loops. Its pixels carry over from one benchmark to the next.
DrawingWindow& bigWindow() {
  static DrawingWindow window(kWidth, kHeight, false);
  return window;
}

DrawingWindow& smallWindow() {
  static DrawingWindow window(640, 480, false);
  return window;
}

// A value that varies per pixel and per pass, so no store can be hoisted or merged.
inline uint32_t colourAt(size_t x, size_t y, uint32_t pass) {
  // The product is computed in size_t and the cast keeps its low 32 bits. For x = 1, y = 1, pass =
  // 0 the result is 0x9E3779B1 ^ 0x100 = 0x9E3778B1.
  return static_cast<uint32_t>(x * 0x9E3779B1u) ^ static_cast<uint32_t>(y << 8) ^ pass;
}

// Baseline (a): the same bounds test and store, written by hand inline. A frame that a program
// shows has been handed to code the compiler cannot see (SDL, the library), so after any call it
// must be read again; the unescaped variant is a frame the compiler can see entirely, the ideal.
template <bool Escaped>
struct HandFrame {
  HandFrame() {
    // Handing out the address makes the compiler assume that unseen code can reach the members, so
    // it can't keep them in registers across an opaque call or a clobber.
    if (Escaped) benchmark::DoNotOptimize(this);
  }
  // Width and height are members rather than uses of the constants, so that the escaped frame has
  // to load them for its bounds test as a real frame object would.
  size_t width = kWidth;
  size_t height = kHeight;
  std::vector<uint32_t> pixels = std::vector<uint32_t>(kWidth * kHeight);
};

// Kept out of line and marked cold so that the printing code stays out of the measured loops,
// which hold only the test and a call. The loops stay within 1920 x 1080, so it isn't reached.
[[gnu::cold, gnu::noinline]] void handReport(size_t x, size_t y) {
  std::cout << x << "," << y << " not on visible screen area" << std::endl;
}

void Fill_setPixelColour(benchmark::State& state) {
  DrawingWindow& window = bigWindow();
  uint32_t pass = 0;
  for (auto _ : state) {
    for (size_t y = 0; y < kHeight; ++y) {
      for (size_t x = 0; x < kWidth; ++x) window.setPixelColour(x, y, colourAt(x, y, pass));
    }
    ++pass;
    // The window outlives this function and is known to code elsewhere, so the clobber counts as a
    // read of its pixels: each pass has to finish its stores before the next one overwrites them.
    benchmark::ClobberMemory();
  }
}

template <bool Escaped>
void fillByHand(benchmark::State& state) {
  HandFrame<Escaped> frame;
  uint32_t pass = 0;
  for (auto _ : state) {
    for (size_t y = 0; y < kHeight; ++y) {
      for (size_t x = 0; x < kWidth; ++x) {
        // The test is made for every pixel although the loops can't fail it, because the cost of
        // that check is part of what is compared.
        if (x >= frame.width || y >= frame.height) {
          handReport(x, y);
        } else {
          // Rows are stored one after another: x = 5, y = 2 lands at 2 * 1920 + 5 = 3845.
          frame.pixels[y * frame.width + x] = colourAt(x, y, pass);
        }
      }
    }
    ++pass;
    // For the escaped frame this also counts as a possible write, so its width, height and data
    // pointer must be loaded again on the next pass.
    benchmark::ClobberMemory();
  }
}

void Fill_handInline(benchmark::State& state) {
  fillByHand<true>(state);
}
void Fill_handInlineUnescaped(benchmark::State& state) {
  fillByHand<false>(state);
}

// The lower reference point: the same values in the same order, but with no bounds test and with
// the width a compile-time constant.
void Fill_plainVector(benchmark::State& state) {
  std::vector<uint32_t> pixels(kWidth * kHeight);
  uint32_t pass = 0;
  for (auto _ : state) {
    for (size_t y = 0; y < kHeight; ++y) {
      for (size_t x = 0; x < kWidth; ++x) pixels[y * kWidth + x] = colourAt(x, y, pass);
    }
    ++pass;
    benchmark::ClobberMemory();
  }
}

void Read_getPixelColour(benchmark::State& state) {
  DrawingWindow& window = bigWindow();
  for (auto _ : state) {
    uint32_t sum = 0;
    for (size_t y = 0; y < kHeight; ++y) {
      for (size_t x = 0; x < kWidth; ++x) sum += window.getPixelColour(x, y);
    }
    // The sum is unsigned and may wrap harmlessly; it exists only to make each read count. Without
    // this use of it the compiler could drop the whole loop.
    benchmark::DoNotOptimize(sum);
  }
}

template <bool Escaped>
void readByHand(benchmark::State& state) {
  HandFrame<Escaped> frame;
  for (auto _ : state) {
    uint32_t sum = 0;
    for (size_t y = 0; y < kHeight; ++y) {
      for (size_t x = 0; x < kWidth; ++x) {
        if (x >= frame.width || y >= frame.height) {
          handReport(x, y);
          // Gives the failing branch a value to add, as a checked read must return something. In
          // 32-bit arithmetic this addition equals subtracting 1.
          sum += 0xFFFFFFFF;
        } else {
          sum += frame.pixels[y * frame.width + x];
        }
      }
    }
    benchmark::DoNotOptimize(sum);
  }
}

void Read_handInline(benchmark::State& state) {
  readByHand<true>(state);
}
void Read_handInlineUnescaped(benchmark::State& state) {
  readByHand<false>(state);
}

void Read_plainVector(benchmark::State& state) {
  std::vector<uint32_t> pixels(kWidth * kHeight);
  // The vector is freshly zeroed, so the compiler could otherwise work out that the sum is 0.
  // Passing the pointer out makes the contents unknown to it.
  benchmark::DoNotOptimize(pixels.data());
  for (auto _ : state) {
    uint32_t sum = 0;
    for (size_t y = 0; y < kHeight; ++y) {
      for (size_t x = 0; x < kWidth; ++x) sum += pixels[y * kWidth + x];
    }
    benchmark::DoNotOptimize(sum);
  }
}

void Clear_clearPixels(benchmark::State& state) {
  DrawingWindow& window = bigWindow();
  for (auto _ : state) {
    window.clearPixels();
    benchmark::ClobberMemory();
  }
}

void Clear_stdFill(benchmark::State& state) {
  // Filling with 1 touches all the memory before timing starts, so the first timed pass doesn't
  // pay for mapping the pages.
  std::vector<uint32_t> pixels(kWidth * kHeight, 1);
  for (auto _ : state) {
    std::fill(pixels.begin(), pixels.end(), 0u);
    benchmark::ClobberMemory();
  }
}

void SavePpm_savePPM(benchmark::State& state) {
  DrawingWindow& window = bigWindow();
  for (auto _ : state) benchmark::DoNotOptimize(window.savePPM(kPpmPath));
}

void SavePpm_oneFwrite(benchmark::State& state) {
  const std::string header = "P6\n1920 1080\n255\n";
  // Header and pixels are prepared once, outside the timing: 17 + 3 * 1920 * 1080 = 6220817 bytes.
  // The header text repeats the frame size, so it must change along with kWidth and kHeight.
  const std::vector<char> bytes(header.size() + 3 * kWidth * kHeight, 'x');
  for (auto _ : state) {
    std::FILE* file = std::fopen(kPpmPath, "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
}

void SaveBmp_saveBMP(benchmark::State& state) {
  DrawingWindow& window = bigWindow();
  for (auto _ : state) benchmark::DoNotOptimize(window.saveBMP(kBmpPath));
}

void SaveBmp_sdlSaveBmp(benchmark::State& state) {
  DrawingWindow& window = bigWindow();
  // The surface borrows the window's pixels without copying them, with a row pitch of 1920 * 4 =
  // 7680 bytes. The masks describe 0xAARRGGBB. Freeing the surface later leaves the pixels alone,
  // since SDL didn't allocate them.
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceFrom(window.pixelBuffer.data(), kWidth, kHeight, 32, kWidth * 4,
                               0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
  for (auto _ : state) benchmark::DoNotOptimize(SDL_SaveBMP(surface, kBmpPath));
  SDL_FreeSurface(surface);
}

void renderThroughLibrary(benchmark::State& state, DrawingWindow& window) {
  for (auto _ : state) window.renderFrame();
}

void renderDirectly(benchmark::State& state, DrawingWindow& window) {
  for (auto _ : state) {
    // The order matters: the texture must hold the new pixels before it is copied to the renderer,
    // and presenting comes last. The pitch is in bytes, 640 * 4 = 2560 for the small window.
    SDL_UpdateTexture(window.texture, nullptr, window.pixelBuffer.data(),
                      static_cast<int>(window.width * 4));
    SDL_RenderClear(window.renderer);
    SDL_RenderCopy(window.renderer, window.texture, nullptr, nullptr);
    SDL_RenderPresent(window.renderer);
  }
}

void Render640_renderFrame(benchmark::State& state) {
  renderThroughLibrary(state, smallWindow());
}
void Render640_sdlCalls(benchmark::State& state) {
  renderDirectly(state, smallWindow());
}
void Render1080_renderFrame(benchmark::State& state) {
  renderThroughLibrary(state, bigWindow());
}
void Render1080_sdlCalls(benchmark::State& state) {
  renderDirectly(state, bigWindow());
}

std::vector<ModelTriangle> triangles() {
  std::vector<ModelTriangle> result;
  for (int i = 0; i < 1000; ++i) {
    const float f = static_cast<float>(i);
    // Coordinates vary with i so that the numbers differ in length and sign when printed; f / 3
    // gives many digits, f * 0.5f few. The red value wraps at 256, so triangle 300 gets 44.
    result.emplace_back(glm::vec3(f, f * 0.5f, -f), glm::vec3(f / 3, 1.25f, f * 7),
                        glm::vec3(0.1f * f, -2, 3), Colour(i % 256, 0, 0));
  }
  return result;
}

void Text_modelTriangles(benchmark::State& state) {
  const std::vector<ModelTriangle> model = triangles();
  std::ostringstream os;
  for (auto _ : state) {
    // Empties the text but keeps the stream, so constructing a stream isn't timed and the output
    // doesn't grow from pass to pass.
    os.str("");
    for (const ModelTriangle& triangle : model) os << triangle;
    benchmark::DoNotOptimize(os.tellp());
  }
}

void Text_directInsertion(benchmark::State& state) {
  const std::vector<ModelTriangle> model = triangles();
  std::ostringstream os;
  for (auto _ : state) {
    os.str("");
    for (const ModelTriangle& triangle : model) {
      for (const glm::vec3& v : triangle.vertices) {
        // Three lines for each triangle, 3000 a pass, with each number going straight into the
        // stream.
        os << "(" << v.x << ", " << v.y << ", " << v.z << ")\n";
      }
    }
    benchmark::DoNotOptimize(os.tellp());
  }
}

// Each benchmark is registered under its function's name, and the rows of kRatios look results up
// by that text. Renaming a function means changing its rows too.
BENCHMARK(Fill_setPixelColour);
BENCHMARK(Fill_handInline);
BENCHMARK(Fill_handInlineUnescaped);
BENCHMARK(Fill_plainVector);
BENCHMARK(Read_getPixelColour);
BENCHMARK(Read_handInline);
BENCHMARK(Read_handInlineUnescaped);
BENCHMARK(Read_plainVector);
BENCHMARK(Clear_clearPixels);
BENCHMARK(Clear_stdFill);
BENCHMARK(SavePpm_savePPM);
BENCHMARK(SavePpm_oneFwrite);
BENCHMARK(SaveBmp_saveBMP);
BENCHMARK(SaveBmp_sdlSaveBmp);
BENCHMARK(Render640_renderFrame);
BENCHMARK(Render640_sdlCalls);
BENCHMARK(Render1080_renderFrame);
BENCHMARK(Render1080_sdlCalls);
BENCHMARK(Text_modelTriangles);
BENCHMARK(Text_directInsertion);

// Each ratio: what it measures, the subject, its baseline from the same run, and the goal.
const std::vector<RatioReporter::Row> kRatios = {
    {"fill 1920x1080 by setPixelColour / hand-written inline", "Fill_setPixelColour",
     "Fill_handInline", "<= 1.2"},
    {"fill 1920x1080 by setPixelColour / hand-written, unescaped", "Fill_setPixelColour",
     "Fill_handInlineUnescaped", "report"},
    {"fill 1920x1080 by setPixelColour / plain vector", "Fill_setPixelColour", "Fill_plainVector",
     "report"},
    {"read 1920x1080 by getPixelColour / hand-written inline", "Read_getPixelColour",
     "Read_handInline", "<= 1.2"},
    {"read 1920x1080 by getPixelColour / hand-written, unescaped", "Read_getPixelColour",
     "Read_handInlineUnescaped", "report"},
    {"read 1920x1080 by getPixelColour / plain vector", "Read_getPixelColour", "Read_plainVector",
     "report"},
    {"clearPixels 1920x1080 / std::fill", "Clear_clearPixels", "Clear_stdFill", "<= 1.2"},
    {"savePPM 1920x1080 / one fwrite", "SavePpm_savePPM", "SavePpm_oneFwrite", "<= 2.5"},
    {"saveBMP 1920x1080 / SDL_SaveBMP", "SaveBmp_saveBMP", "SaveBmp_sdlSaveBmp", "<= 1.1"},
    {"renderFrame 640x480 / the four SDL calls", "Render640_renderFrame", "Render640_sdlCalls",
     "<= 1.1"},
    {"renderFrame 1920x1080 / the four SDL calls", "Render1080_renderFrame", "Render1080_sdlCalls",
     "<= 1.1"},
    {"text of 1000 ModelTriangles / direct insertion", "Text_modelTriangles",
     "Text_directInsertion", "<= 1.2"},
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::cout << "video driver: " << (SDL_WasInit(SDL_INIT_VIDEO) ? "" : "(opening) ");
  // Opens the window before the driver is asked for, because SDL_GetCurrentVideoDriver returns
  // null while video isn't initialised.
  bigWindow();
  std::cout << SDL_GetCurrentVideoDriver() << "\n";
  RatioReporter reporter(kRatios);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The ratios need both sides of each row, so they are printed only after the run has handed its
  // results to the reporter.
  reporter.printRatios();
  // If a filter left out the save benchmarks the file doesn't exist, and remove just returns an
  // error that is ignored.
  std::remove(kPpmPath);
  std::remove(kBmpPath);
  benchmark::Shutdown();
  return 0;
}
