// The light-accumulating frame: resolving a 1920 x 1080 frame beside a plain loop doing the same
// arithmetic with the standard library's pow, Radiance HDR files beside stb_image, and films
// (saving, reading, encoding and adding one) beside a memcpy of the film's bytes.

#include <benchmark/benchmark.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <drawing/DrawingLightFrame.h>

#include "BenchScratch.h"
#include "RatioReporter.h"

namespace {

// Times the light frame's resolve, HDR and film operations against plainer ways of doing the same
// work, then prints the paired results as ratios. The benchmarks take their pixels from one scene
// built on first use, so both sides of a pair work on the same picture. Registration gives each
// benchmark a name, and the ratio table looks the timings up by those names, so the two lists have
// to agree. main runs the benchmarks, prints the ratios and only then deletes the scratch files
// that the save and read benchmarks share.
constexpr int kWidth = 1920, kHeight = 1080;
const char* const kHdrPath = BenchScratch::path("drawing-bench-light.hdr");
// stb's output has a path of its own, so it never replaces the file that both HDR read benchmarks
// load.
const char* const kPeerHdrPath = BenchScratch::path("drawing-bench-light-peer.hdr");
const char* const kFilmPath = BenchScratch::path("drawing-bench-light.npy");

// A frame as a progressive renderer leaves it: 16 samples a pixel of a smooth picture with
// highlights (up to 8) and noise.
const DrawingLightFrame& scene() {
  // A function-local static is built once, on the first call; later calls return the same const
  // frame, so no benchmark can change another's input.
  static const DrawingLightFrame light = [] {
    DrawingLightFrame frame(kWidth, kHeight);
    // The fixed seed repeats the same noise on each run, which keeps timings comparable between
    // runs.
    std::mt19937 random(1);
    std::uniform_real_distribution<float> noise(0.5f, 1.5f);
    for (int s = 0; s < 16; ++s) {
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          // Brightness rises from left to right, and 20 rows in every 200 are ten times brighter
          // than the rest. At x = 960, base is 4 in row 10 and 0.4 in row 50.
          const float base = 8.0f * static_cast<float>(x) / kWidth * (y % 200 < 20 ? 1.0f : 0.1f);
          // One noise factor scales all three channels of a sample, so noise changes its
          // brightness and not its hue.
          frame.addSample(x, y, glm::vec3(base, 0.5f * base, 0.05f) * noise(random));
        }
      }
    }
    return frame;
  }();
  return light;
}

void Resolve_drawing(benchmark::State& state, DrawingLightFrame::ToneCurve curve) {
  const DrawingLightFrame& light = scene();
  DrawingFrame frame(kWidth, kHeight);
  for (auto _ : state) {
    // The 1.5 here must equal the factor applied to the mean in Resolve_plainLoop, or the two
    // would no longer do the same arithmetic.
    light.resolveInto(frame, {1.5f, curve});
    benchmark::DoNotOptimize(frame.pixelBuffer.data());
  }
}

// The same steps written plainly: the mean, the exposure, the curve, the sRGB curve with
// std::pow, rounded. Sums are read back through the frame's interface (the mean), as a user's
// loop would.
void Resolve_plainLoop(benchmark::State& state, DrawingLightFrame::ToneCurve curve) {
  const DrawingLightFrame& light = scene();
  std::vector<uint32_t> pixels(size_t{kWidth} * kHeight);
  const auto encode = [curve](float v) {
    // Negative light is cut to 0 before the curve, which also keeps the denominators below
    // positive.
    v = std::max(v, 0.0f);
    switch (curve) {
      case DrawingLightFrame::ToneCurve::reinhard:
        v = v / (1 + v);
        break;
      case DrawingLightFrame::ToneCurve::filmic:
        // At v = 1 this gives 2.54 / 3.16, about 0.80. For large v it tends to 2.51 / 2.43,
        // slightly above 1, so the min after the switch is needed for this curve as well as for
        // clamp.
        v = v * (2.51f * v + 0.03f) / (v * (2.43f * v + 0.59f) + 0.14f);
        break;
      case DrawingLightFrame::ToneCurve::clamp:
        break;
    }
    v = std::min(v, 1.0f);
    // Values up to 0.0031308 take the straight part of the sRGB curve, the rest the power part.
    // With reinhard, v = 1 becomes 0.5, then about 0.735 here, and is stored as 188.
    const float s = v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f;
    return static_cast<uint32_t>(std::lround(255 * s));
  };
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const glm::vec3 v = light.mean(x, y) * 1.5f;
        // Each code is at most 255, so the shifted channels cannot overlap; the top byte is opaque
        // alpha. The row offset is computed in size_t.
        pixels[size_t(y) * kWidth + x] =
            0xFF000000u | encode(v.r) << 16 | encode(v.g) << 8 | encode(v.b);
      }
    }
    benchmark::DoNotOptimize(pixels.data());
  }
}

// The stated mappings (a tracer's own output loop, as a resolve) beside that loop written plainly
// over the double-precision means, as the tracer writes it.
enum class Mapping { gamma22, sqrt256, custom };

// Builds the resolve settings that match each case of the code lambda in Resolve_tracersLoop;
// change the two together. For gamma22 only the display curve is set, and the remaining fields
// keep the defaults of Resolve.
DrawingLightFrame::Resolve resolveFor(Mapping mapping) {
  DrawingLightFrame::Resolve look;
  look.display = DrawingLightFrame::DisplayCurve::gamma;
  if (mapping == Mapping::sqrt256) {
    look.gamma = 2.0;
    // The cap, the scale and rounding down work together: 256 * 0.999 = 255.744 becomes 255, while
    // an uncapped 1.0 would give 256, which does not fit in a byte.
    look.high = 0.999;
    look.scale = 256;
    look.rounding = DrawingLightFrame::Rounding::down;
  } else if (mapping == Mapping::custom) {
    look.display = DrawingLightFrame::DisplayCurve::custom;
    look.custom = [](double v) { return v / (1 + v); };
  }
  return look;
}

void Resolve_mapping(benchmark::State& state, Mapping mapping) {
  const DrawingLightFrame& light = scene();
  DrawingFrame frame(kWidth, kHeight);
  // The settings, including the custom callable, are made once outside the loop, so the timing
  // covers the resolve alone.
  const DrawingLightFrame::Resolve look = resolveFor(mapping);
  for (auto _ : state) {
    light.resolveInto(frame, look);
    benchmark::DoNotOptimize(frame.pixelBuffer.data());
  }
}

void Resolve_tracersLoop(benchmark::State& state, Mapping mapping) {
  const DrawingLightFrame& light = scene();
  std::vector<uint32_t> pixels(size_t{kWidth} * kHeight);
  const auto code = [mapping](double c) -> uint32_t {
    switch (mapping) {
      // Adding .5 before the truncating cast rounds to nearest: c = 0.5 gives about 186.08, then
      // 186.58, stored as 186.
      case Mapping::gamma22:  // int(pow(clamp(c), 1 / 2.2) * 255 + .5)
        // The tracer's own rounding, on purpose.
        return static_cast<uint32_t>(
            // NOLINTNEXTLINE(bugprone-incorrect-roundings)
            std::pow(std::clamp(c, 0.0, 1.0), 1 / 2.2) * 255 + .5);
      case Mapping::sqrt256:  // int(256 * clamp(sqrt(c), 0, 0.999))
        // Negatives become 0 before the square root, which would otherwise give NaN. c = 0.25
        // gives 256 * 0.5 = 128; c = 4 is capped at 0.999 and gives 255.
        return static_cast<uint32_t>(256 * std::clamp(std::sqrt(std::max(c, 0.0)), 0.0, 0.999));
      case Mapping::custom:
        break;
    }
    // Only the custom mapping gets here, since the other cases return. c = 3 gives 0.75 * 255 + .5
    // = 191.75, stored as 191.
    const double v = std::max(c, 0.0);
    return static_cast<uint32_t>(
        // NOLINTNEXTLINE(bugprone-incorrect-roundings): the curve's rounding, on purpose
        std::clamp(v / (1 + v), 0.0, 1.0) * 255 + .5);
  };
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // No exposure factor is applied here, in contrast to Resolve_plainLoop, and resolveFor
        // sets none either.
        const glm::dvec3 v = light.preciseMean(x, y);
        pixels[size_t(y) * kWidth + x] = 0xFF000000u | code(v.r) << 16 | code(v.g) << 8 | code(v.b);
      }
    }
    benchmark::DoNotOptimize(pixels.data());
  }
}

// One 32 x 32 tile resolved into its place, as a tiled renderer shows it, beside the whole frame.
void ResolveTile_drawing(benchmark::State& state) {
  const DrawingLightFrame& light = scene();
  DrawingFrame frame(kWidth, kHeight);
  for (auto _ : state) {
    // The tile holds 1,024 of the frame's 2,073,600 pixels, 1/2025 of them, which is the ratio to
    // the whole frame to expect if the cost followed the pixel count alone.
    light.resolveInto(frame, 960, 540, 32, 32);
    benchmark::DoNotOptimize(frame.pixelBuffer.data());
  }
}

void SaveHdr_drawing(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(scene().saveHDR(kHdrPath));
}

void SaveHdr_stbImageWrite(benchmark::State& state) {
  // The interleaved floats that stb expects are filled before the loop, so collecting the means is
  // not counted in its time.
  std::vector<float> rgb(size_t{kWidth} * kHeight * 3);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const glm::vec3 v = scene().mean(x, y);
      const size_t at = (size_t(y) * kWidth + x) * 3;
      rgb[at] = v.r;
      rgb[at + 1] = v.g;
      rgb[at + 2] = v.b;
    }
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(stbi_write_hdr(kPeerHdrPath, kWidth, kHeight, 3, rgb.data()));
  }
}

void ReadHdr_drawing(benchmark::State& state) {
  // Writes its own input first, so this benchmark also works when a filter leaves the save
  // benchmarks out.
  scene().saveHDR(kHdrPath);
  for (auto _ : state) benchmark::DoNotOptimize(DrawingLightFrame::read(kHdrPath).width());
}

void ReadHdr_stbImage(benchmark::State& state) {
  // The same file as in ReadHdr_drawing, so both readers decode identical bytes.
  scene().saveHDR(kHdrPath);
  for (auto _ : state) {
    int w = 0, h = 0, channels = 0;
    float* data = stbi_loadf(kHdrPath, &w, &h, &channels, 3);
    benchmark::DoNotOptimize(data);
    // Each load allocates a new buffer, so it is freed within the iteration; otherwise memory
    // would grow with the iteration count.
    stbi_image_free(data);
  }
}

// Films: the frame's whole state, 36 bytes a pixel (75 MB), to a file (the page cache), from a
// file, to bytes in memory, and one frame's sums added to another's (merging).
void SaveFilm_drawing(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(scene().saveFilm(kFilmPath));
}

void ReadFilm_drawing(benchmark::State& state) {
  scene().saveFilm(kFilmPath);
  for (auto _ : state) benchmark::DoNotOptimize(DrawingLightFrame::readFilm(kFilmPath).width());
}

void EncodeFilm_drawing(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(scene().encodeFilm().size());
}

void AddFilm_drawing(benchmark::State& state) {
  // A copy, because the shared scene is const. It is not reset between iterations, so the scene is
  // added onto an ever larger total.
  DrawingLightFrame merged = scene();
  for (auto _ : state) {
    merged.add(scene());
    benchmark::DoNotOptimize(merged.sum(0, 0));
  }
}

// The machine's limit: the film's bytes copied once, between buffers already touched.
void FilmBytes_memcpy(benchmark::State& state) {
  // Encoding a real film gives the copy exactly the size of the data that the film benchmarks
  // handle.
  const std::string from = scene().encodeFilm();
  // Filling the target with zeros touches its pages now, so the first timed copy does not pay for
  // page faults.
  std::string to(from.size(), '\0');
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * from.size()));
}

using Curve = DrawingLightFrame::ToneCurve;
// The second argument becomes the part of the name after the slash, here Resolve_drawing/clamp,
// which is how kRatios refers to it.
BENCHMARK_CAPTURE(Resolve_drawing, clamp, Curve::clamp)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resolve_plainLoop, clamp, Curve::clamp)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resolve_drawing, reinhard, Curve::reinhard)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resolve_plainLoop, reinhard, Curve::reinhard)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resolve_drawing, filmic, Curve::filmic)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resolve_plainLoop, filmic, Curve::filmic)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resolve_mapping, gamma22, Mapping::gamma22)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resolve_tracersLoop, gamma22, Mapping::gamma22)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resolve_mapping, sqrt256, Mapping::sqrt256)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resolve_tracersLoop, sqrt256, Mapping::sqrt256)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resolve_mapping, custom, Mapping::custom)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resolve_tracersLoop, custom, Mapping::custom)->Unit(benchmark::kMillisecond);
BENCHMARK(ResolveTile_drawing)->Unit(benchmark::kMicrosecond);
BENCHMARK(SaveHdr_drawing)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveHdr_stbImageWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadHdr_drawing)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadHdr_stbImage)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveFilm_drawing)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadFilm_drawing)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeFilm_drawing)->Unit(benchmark::kMillisecond);
BENCHMARK(AddFilm_drawing)->Unit(benchmark::kMillisecond);
BENCHMARK(FilmBytes_memcpy)->Unit(benchmark::kMillisecond);

// Each row has a label, the two benchmarks it compares in the label's order, and a last text
// field. Renaming a benchmark or a capture means changing its strings here, since the compiler
// cannot check them.
const std::vector<RatioReporter::Row> kRatios = {
    {"resolve 1920x1080, clamp / plain loop with pow", "Resolve_drawing/clamp",
     "Resolve_plainLoop/clamp", "report"},
    {"resolve 1920x1080, Reinhard / plain loop with pow", "Resolve_drawing/reinhard",
     "Resolve_plainLoop/reinhard", "report"},
    {"resolve 1920x1080, filmic / plain loop with pow", "Resolve_drawing/filmic",
     "Resolve_plainLoop/filmic", "report"},
    {"resolve 1920x1080, sRGB (the default) / gamma 2.2 stated", "Resolve_drawing/clamp",
     "Resolve_mapping/gamma22", "report"},
    {"gamma 2.2 stated / the tracer's own pow loop", "Resolve_mapping/gamma22",
     "Resolve_tracersLoop/gamma22", "report"},
    {"sqrt, 256, down stated / the tracer's own sqrt loop", "Resolve_mapping/sqrt256",
     "Resolve_tracersLoop/sqrt256", "report"},
    {"custom v / (1 + v) / the same loop plainly", "Resolve_mapping/custom",
     "Resolve_tracersLoop/custom", "report"},
    {"one 32x32 tile / the whole 1920x1080 frame", "ResolveTile_drawing", "Resolve_drawing/clamp",
     "report"},
    {"save 1920x1080 HDR / stb_image_write", "SaveHdr_drawing", "SaveHdr_stbImageWrite", "report"},
    {"read 1920x1080 HDR / stb_image", "ReadHdr_drawing", "ReadHdr_stbImage", "report"},
    {"save a 1920x1080 film (75 MB) / memcpy of its bytes", "SaveFilm_drawing", "FilmBytes_memcpy",
     "report"},
    {"read a 1920x1080 film / memcpy of its bytes", "ReadFilm_drawing", "FilmBytes_memcpy",
     "report"},
    {"encode a 1920x1080 film in memory / memcpy of its bytes", "EncodeFilm_drawing",
     "FilmBytes_memcpy", "report"},
    {"add (merge) a 1920x1080 frame's sums / memcpy of its film", "AddFilm_drawing",
     "FilmBytes_memcpy", "report"},
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has already taken out the flags it knows, so whatever remains is a mistake and ends
  // the program before anything runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(kRatios);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  // Removal waits until all benchmarks have run, since they reuse these files. If a filter kept
  // one from being written, remove just fails and its result is ignored.
  std::remove(kHdrPath);
  std::remove(kPeerHdrPath);
  std::remove(kFilmPath);
  benchmark::Shutdown();
  return 0;
}
