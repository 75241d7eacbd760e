// Recording: GIF encoding of 640 x 480 frames (our recorder, at its defaults, beside the fastest
// peers Debian has: libimagequant at its fastest speed, and giflib's own median cut, each
// writing through giflib), and video at 1920 x 1080 through ffmpeg (our pipe beside ffmpeg
// reading the same raw frames from a file). Frames a second, and each GIF's mean error a channel.

#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <libimagequant.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <drawing/DrawingGifRecorder.h>
#include <drawing/DrawingVideoRecorder.h>

#include "RatioReporter.h"

namespace {

// Synthetic frames are built once for each size and fed to every encoder of that size. The GIF
// benchmarks quantise and write 30 frames an iteration, with the two peers sharing GifWriter for
// output, and afterwards measure the colour error of the last frame outside the timing. The video
// benchmarks encode 20 frames, one through the recorder and the other by running an ffmpeg command
// on a raw file. main compares them by wall time and removes the outputs.
constexpr size_t kGifWidth = 640, kGifHeight = 480;
constexpr int kGifFrames = 30;
constexpr char kGifPath[] = "/tmp/drawing-bench.gif";
constexpr size_t kVideoWidth = 1920, kVideoHeight = 1080;
constexpr int kVideoFrames = 20;
constexpr char kVideoPath[] = "/tmp/drawing-bench.mp4";
constexpr char kRawPath[] = "/tmp/drawing-bench.raw";

// Frames as a renderer makes them: smooth shading, a highlight that moves, some sampling noise
// (a progressive tracer's), so that every frame has thousands of colours and changes all over.
std::vector<uint32_t> renderedFrame(size_t width, size_t height, int step) {
  // Seeding with the step makes frame i the same on each run, while different frames get different
  // noise.
  std::mt19937 random(static_cast<unsigned>(step));
  std::uniform_int_distribution<int> noise(-6, 6);
  std::vector<uint32_t> pixels(width * height);
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < width; ++x) {
      // The highlight's centre starts at x = 100 and moves 12 pixels a step, so at step 29 it is
      // at 448, still inside a 640-pixel frame.
      const double dx = static_cast<double>(x) - 100.0 - 12.0 * step,
                   dy = static_cast<double>(y) - static_cast<double>(height) / 2;
      // Adds 140 at the centre and falls to about 51 at a distance of 71 pixels, where the
      // exponent reaches -1.
      const double glow = 140.0 * std::exp(-(dx * dx + dy * dy) / 5000.0);
      // Drawn once a pixel and added to all three channels, so the noise changes brightness rather
      // than hue.
      const int n = noise(random);
      const auto channel = [&](double base) {
        // Red can reach about 190 + 140 + 6 = 336. Without the clamp the extra bits would spill
        // into the neighbouring channel when the pixel is packed.
        return static_cast<uint32_t>(std::clamp(base + glow + n, 0.0, 255.0));
      };
      const double across = static_cast<double>(x) / static_cast<double>(width);
      const double down = static_cast<double>(y) / static_cast<double>(height);
      // Squares of 80 pixels alternate between 0 and 60 extra blue, which puts hard edges into the
      // smooth shading.
      const double checker = (x / 80 + y / 80) % 2 == 0 ? 0.0 : 60.0;
      pixels[y * width + x] = 0xFF000000u | channel(30.0 + 160.0 * across) << 16 |
                              channel(20.0 + 150.0 * down) << 8 | channel(60.0 + checker);
    }
  }
  return pixels;
}

const std::vector<std::vector<uint32_t>>& gifFrames() {
  // Made on the first call and kept, about 37 MB in all. The benchmarks fetch the frames before
  // their loops, so making them is not timed.
  static const auto frames = [] {
    std::vector<std::vector<uint32_t>> all;
    all.reserve(kGifFrames);
    for (int i = 0; i < kGifFrames; ++i) all.push_back(renderedFrame(kGifWidth, kGifHeight, i));
    return all;
  }();
  return frames;
}

// Averages the absolute difference over red, green and blue; the shifts stop at 16, so alpha is
// ignored and the palettes may leave it at 0. A pixel 0x102030 shown as 0x112030 contributes 1
// over three channels, an error of 1/3. It needs one index for each pixel, and each index must lie
// within the palette.
double meanError(const std::vector<uint32_t>& pixels, const std::vector<uint8_t>& indices,
                 const std::vector<uint32_t>& palette) {
  double sum = 0;
  for (size_t i = 0; i < pixels.size(); ++i) {
    for (int shift = 0; shift <= 16; shift += 8) {
      sum += std::abs(static_cast<int>(pixels[i] >> shift & 0xFF) -
                      static_cast<int>(palette[indices[i]] >> shift & 0xFF));
    }
  }
  return sum / static_cast<double>(pixels.size() * 3);
}

void Gif_drawing(benchmark::State& state, DrawingPaletteQuantiser::Dither dither) {
  const auto& frames = gifFrames();
  DrawingGifRecorder::Options options;
  options.dither = dither;
  for (auto _ : state) {
    // A new recorder for each iteration, so starting and finishing the file are timed, as
    // GifWriter's constructor and destructor are for the peers.
    DrawingGifRecorder gif;
    gif.start(kGifPath, kGifWidth, kGifHeight, options);
    for (int i = 0; i < kGifFrames; ++i) {
      // Times 0.04 apart match the delay of 4 hundredths of a second that GifWriter gives its
      // frames.
      gif.add({kGifWidth, kGifHeight, kGifWidth, frames[i].data()}, 0.04 * i);
    }
    if (!gif.finish()) state.SkipWithError(gif.error().c_str());
  }
  // Counting frames as items makes the reported rate frames a second.
  state.SetItemsProcessed(state.iterations() * kGifFrames);
  // The quantiser's error on the last frame, as the recorder maps it by default.
  DrawingPaletteQuantiser quantiser;
  const std::vector<uint32_t>& last = frames.back();
  const DrawingPaletteQuantiser::Region region{last.data(), kGifWidth, kGifHeight, kGifWidth};
  // The error is worked out after the loop by quantising the last frame again, because the
  // recorder is used here only to write a file and its indices are not at hand.
  const std::vector<uint32_t> palette = quantiser.choosePalette(region);
  std::vector<uint8_t> indices;
  quantiser.map(region, palette, dither, indices);
  state.counters["mean_error"] = meanError(last, indices, palette);
}

// giflib calls this for its output and takes a count other than length as a failed write. UserData
// is the FILE pointer given to EGifOpen.
int writeToFile(GifFileType* gif, const GifByteType* bytes, int length) {
  return static_cast<int>(
      std::fwrite(bytes, 1, static_cast<size_t>(length), static_cast<std::FILE*>(gif->UserData)));
}

// A GIF of indexed frames, each with its own palette, written through giflib as we write.
class GifWriter {
 public:
  GifWriter() {
    file_ = std::fopen(kGifPath, "wb");
    int error = 0;
    gif_ = EGifOpen(file_, writeToFile, &error);
    // Selects GIF89a, the version that has the graphics control extension used in frame(). It must
    // come before EGifPutScreenDesc, which writes the header.
    EGifSetGifVersion(gif_, true);
    // There is no global colour map, since each frame brings its own.
    EGifPutScreenDesc(gif_, kGifWidth, kGifHeight, 8, 0, nullptr);
  }
  ~GifWriter() {
    int error = 0;
    // Closing writes the trailer through writeToFile and frees gif_, so file_ must still be open
    // here. giflib does not close a stream passed in as user data, hence the fclose after it.
    EGifCloseFile(gif_, &error);
    std::fclose(file_);
  }
  void frame(const std::vector<uint8_t>& indices, const GifColorType* colours, int count) {
    GraphicsControlBlock control{};
    // GIF delays are in hundredths of a second, so 4 gives 25 frames a second.
    control.DelayTime = 4;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    // The extension applies to the image that follows it, so it has to be written before the image
    // descriptor.
    EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE,
                     static_cast<int>(EGifGCBToExtension(&control, extension)), extension);
    // giflib accepts only map sizes that are powers of two, so the map always has 256 entries.
    // With 200 colours the other 56 stay black and no index refers to them; count must not exceed
    // 256.
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    std::fill(map->Colors, map->Colors + 256, GifColorType{0, 0, 0});
    std::copy(colours, colours + count, map->Colors);
    EGifPutImageDesc(gif_, 0, 0, kGifWidth, kGifHeight, false, map);
    // giflib keeps its own copy of the map for the image, so this one is freed for each frame.
    GifFreeMapObject(map);
    // The image is not interlaced, so rows go out from top to bottom, one full width at a time.
    for (size_t y = 0; y < kGifHeight; ++y) {
      EGifPutLine(gif_, const_cast<GifPixelType*>(indices.data() + y * kGifWidth), kGifWidth);
    }
  }

 private:
  std::FILE* file_;
  GifFileType* gif_;
};

// libimagequant at its fastest setting (speed 10), dithered as it does by default.
void Gif_libimagequant(benchmark::State& state) {
  const auto& frames = gifFrames();
  std::vector<unsigned char> rgba(kGifWidth * kGifHeight * 4);
  std::vector<uint8_t> indices(kGifWidth * kGifHeight);
  std::vector<uint32_t> palette;
  for (auto _ : state) {
    GifWriter writer;
    for (int i = 0; i < kGifFrames; ++i) {
      for (size_t p = 0; p < frames[i].size(); ++p) {
        const uint32_t pixel = frames[i][p];
        // libimagequant wants bytes in the order R, G, B, A, while the frame holds packed
        // 0xAARRGGBB words. This repacking is inside the timed loop and so counts towards the
        // peer's time.
        rgba[p * 4] = static_cast<unsigned char>(pixel >> 16);
        rgba[p * 4 + 1] = static_cast<unsigned char>(pixel >> 8);
        rgba[p * 4 + 2] = static_cast<unsigned char>(pixel);
        rgba[p * 4 + 3] = 255;
      }
      liq_attr* attributes = liq_attr_create();
      liq_set_speed(attributes, 10);
      // The image refers to the rgba buffer rather than copying it, so the buffer must stay
      // unchanged until liq_image_destroy. A gamma of 0 means the default, sRGB.
      liq_image* image = liq_image_create_rgba(attributes, rgba.data(), kGifWidth, kGifHeight, 0);
      liq_result* result = nullptr;
      // Remapping needs the result that quantising makes, and the || skips it if quantising fails.
      if (liq_image_quantize(image, attributes, &result) != LIQ_OK ||
          liq_write_remapped_image(result, image, indices.data(), indices.size()) != LIQ_OK) {
        state.SkipWithError("libimagequant failed");
        return;
      }
      // Read after remapping, which may still adjust the colours. The palette belongs to the
      // result, so its entries are copied out before liq_result_destroy.
      const liq_palette* colours = liq_get_palette(result);
      GifColorType map[256];
      palette.clear();
      for (unsigned c = 0; c < colours->count; ++c) {
        map[c] = {colours->entries[c].r, colours->entries[c].g, colours->entries[c].b};
        palette.push_back(static_cast<uint32_t>(map[c].Red) << 16 |
                          static_cast<uint32_t>(map[c].Green) << 8 | map[c].Blue);
      }
      writer.frame(indices, map, static_cast<int>(colours->count));
      liq_result_destroy(result);
      liq_image_destroy(image);
      liq_attr_destroy(attributes);
    }
  }
  state.SetItemsProcessed(state.iterations() * kGifFrames);
  // indices and palette still hold what the final iteration left for its last frame, which is why
  // they are declared outside the loop and compared with frames.back().
  state.counters["mean_error"] = meanError(frames.back(), indices, palette);
}

// giflib's own quantiser (median cut over 5-bit channels, undithered).
void Gif_giflibQuantize(benchmark::State& state) {
  const auto& frames = gifFrames();
  // GifQuantizeBuffer takes each channel as a separate plane, so the packed pixels are split into
  // three.
  std::vector<GifByteType> red(kGifWidth * kGifHeight), green(red.size()), blue(red.size());
  std::vector<uint8_t> indices(red.size());
  std::vector<uint32_t> palette;
  for (auto _ : state) {
    GifWriter writer;
    for (int i = 0; i < kGifFrames; ++i) {
      for (size_t p = 0; p < frames[i].size(); ++p) {
        red[p] = static_cast<GifByteType>(frames[i][p] >> 16);
        green[p] = static_cast<GifByteType>(frames[i][p] >> 8);
        blue[p] = static_cast<GifByteType>(frames[i][p]);
      }
      // Goes in as the most colours allowed and comes back as the number chosen, so it is reset
      // for every frame.
      int size = 256;
      GifColorType map[256];
      GifQuantizeBuffer(kGifWidth, kGifHeight, &size, red.data(), green.data(), blue.data(),
                        indices.data(), map);
      palette.clear();
      for (int c = 0; c < size; ++c) {
        palette.push_back(static_cast<uint32_t>(map[c].Red) << 16 |
                          static_cast<uint32_t>(map[c].Green) << 8 | map[c].Blue);
      }
      writer.frame(indices, map, size);
    }
  }
  state.SetItemsProcessed(state.iterations() * kGifFrames);
  state.counters["mean_error"] = meanError(frames.back(), indices, palette);
}

const std::vector<std::vector<uint32_t>>& videoFrames() {
  // Kept for the whole run like the GIF frames, but larger: 20 frames of 1920 × 1080 × 4 bytes are
  // about 166 MB.
  static const auto frames = [] {
    std::vector<std::vector<uint32_t>> all;
    all.reserve(kVideoFrames);
    for (int i = 0; i < kVideoFrames; ++i) {
      all.push_back(renderedFrame(kVideoWidth, kVideoHeight, i));
    }
    return all;
  }();
  return frames;
}

void Video_drawing(benchmark::State& state) {
  const auto& frames = videoFrames();
  for (auto _ : state) {
    // Starting, feeding and finishing the recorder all fall inside the timing, just as ffmpeg's
    // whole run does in Video_ffmpegFromFile.
    DrawingVideoRecorder video;
    video.start(kVideoPath, kVideoWidth, kVideoHeight);
    for (const auto& frame : frames)
      video.add({kVideoWidth, kVideoHeight, kVideoWidth, frame.data()});
    if (!video.finish()) state.SkipWithError(video.error().c_str());
  }
  state.SetItemsProcessed(state.iterations() * kVideoFrames);
}

// ffmpeg encoding the same frames with the same settings, read from a raw file.
void Video_ffmpegFromFile(benchmark::State& state) {
  const auto& frames = videoFrames();
  std::FILE* raw = std::fopen(kRawPath, "wb");
  // On a little-endian machine a 0xAARRGGBB word is stored as the bytes B, G, R, A, which is the
  // bgra layout named in the command.
  for (const auto& frame : frames) std::fwrite(frame.data(), 4, frame.size(), raw);
  // Closed before ffmpeg starts, so that no frame data is still waiting in the stream's buffer.
  std::fclose(raw);
  // Raw video has no header, so the layout, size and rate must be spelled out; the size is written
  // by hand and has to follow kVideoWidth and kVideoHeight. The filter turns full-range RGB into
  // limited-range BT.709 with halved chroma, and the colour flags label the stream to match. -y
  // lets each iteration overwrite the last output.
  const std::string command =
      std::string(
          "ffmpeg -hide_banner -loglevel error -y -f rawvideo -pixel_format bgra "
          "-video_size 1920x1080 -framerate 60 -i ") +
      kRawPath +
      " -vf format=gbrp,scale=out_color_matrix=bt709:out_range=tv,format=yuv420p -colorspace "
      "bt709 -color_primaries bt709 -color_trc bt709 -c:v libx264 -preset veryfast -crf 18 "
      "-movflags +faststart " +
      kVideoPath;
  for (auto _ : state) {
    // The time includes starting the shell and the ffmpeg process, and any non-zero status marks
    // the benchmark as failed.
    if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
  }
  state.SetItemsProcessed(state.iterations() * kVideoFrames);
  std::remove(kRawPath);
}

}  // namespace

// Wall time is used because work done in another thread or process, such as ffmpeg, does not show
// in this thread's CPU time. The "/real_time" ending this adds to the displayed name is not part
// of function_name, so the names in main leave it out.
BENCHMARK_CAPTURE(Gif_drawing, ordered, DrawingPaletteQuantiser::Dither::ordered)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Gif_drawing, undithered, DrawingPaletteQuantiser::Dither::none)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(Gif_libimagequant)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Gif_giflibQuantize)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Video_drawing)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Video_ffmpegFromFile)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter({
      {"GIF, 640x480, dithered: ours / libimagequant (speed 10)", "Gif_drawing/ordered",
       "Gif_libimagequant", "<1"},
      {"GIF, 640x480, undithered: ours / giflib's quantiser", "Gif_drawing/undithered",
       "Gif_giflibQuantize", "<1"},
      {"video, 1080p: ours (pipe) / ffmpeg reading a raw file", "Video_drawing",
       "Video_ffmpegFromFile", "~1"},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Has to follow the run, since the reporter collects its times while the benchmarks are
  // reported.
  reporter.printRatios();
  std::remove(kGifPath);
  std::remove(kVideoPath);
  return 0;
}
