// Pictures in and out, each beside its peers or baseline in the same run: savePNG against
// libpng at its default settings, stb_image_write and SDL_image's IMG_SavePNG on a 1920 x 1080
// frame of the raster example's scene (time, and file size as a counter); reading a binary PPM
// against one fread of its bytes; reading a PNG against libspng's own decode.

#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <png.h>
#include <spng.h>
#include <stb/stb_image_write.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DrawingFrame.h"
#include "RasterScene.h"
#include "RatioReporter.h"

namespace {

const char* const kPngPath = "/tmp/drawing-image-bench.png";
const char* const kPeerPath = "/tmp/drawing-image-bench-peer.png";
const char* const kPpmPath = "/tmp/drawing-image-bench.ppm";

const DrawingFrame& sceneFrame() {
  static const DrawingFrame frame = [] {
    DrawingFrame f(1920, 1080);
    drawRasterScene(f, 0.4f);
    return f;
  }();
  return frame;
}

double fileBytes(const char* path) {
  struct stat info {};
  return stat(path, &info) == 0 ? static_cast<double>(info.st_size) : 0;
}

std::vector<unsigned char> rgbBytes(const DrawingFrame& frame) {
  std::vector<unsigned char> rgb(frame.pixelBuffer.size() * 3);
  for (size_t i = 0; i < frame.pixelBuffer.size(); ++i) {
    rgb[3 * i] = static_cast<unsigned char>(frame.pixelBuffer[i] >> 16);
    rgb[3 * i + 1] = static_cast<unsigned char>(frame.pixelBuffer[i] >> 8);
    rgb[3 * i + 2] = static_cast<unsigned char>(frame.pixelBuffer[i]);
  }
  return rgb;
}

void SavePng_savePNG(benchmark::State& state) {
  const DrawingFrame& frame = sceneFrame();
  for (auto _ : state) benchmark::DoNotOptimize(frame.savePNG(kPngPath));
  state.counters["bytes"] = fileBytes(kPngPath);
}

// libpng as its documentation's simplest writer uses it: default compression and filters, rows
// of red, green and blue converted one at a time.
void SavePng_libpngDefault(benchmark::State& state) {
  const DrawingFrame& frame = sceneFrame();
  std::vector<png_byte> row(frame.width * 3);
  for (auto _ : state) {
    std::FILE* file = std::fopen(kPeerPath, "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width),
                 static_cast<png_uint_32>(frame.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (size_t y = 0; y < frame.height; ++y) {
      for (size_t x = 0; x < frame.width; ++x) {
        const uint32_t pixel = frame.pixelBuffer[y * frame.width + x];
        row[3 * x] = static_cast<png_byte>(pixel >> 16);
        row[3 * x + 1] = static_cast<png_byte>(pixel >> 8);
        row[3 * x + 2] = static_cast<png_byte>(pixel);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
  }
  state.counters["bytes"] = fileBytes(kPeerPath);
}

void SavePng_stbImageWrite(benchmark::State& state) {
  const DrawingFrame& frame = sceneFrame();
  for (auto _ : state) {
    const std::vector<unsigned char> rgb = rgbBytes(frame);
    stbi_write_png(kPeerPath, static_cast<int>(frame.width), static_cast<int>(frame.height), 3,
                   rgb.data(), static_cast<int>(frame.width * 3));
  }
  state.counters["bytes"] = fileBytes(kPeerPath);
}

void SavePng_imgSavePNG(benchmark::State& state) {
  const DrawingFrame& frame = sceneFrame();
  SDL_Surface* surface = SDL_CreateRGBSurfaceFrom(
      const_cast<uint32_t*>(frame.pixelBuffer.data()), static_cast<int>(frame.width),
      static_cast<int>(frame.height), 32, static_cast<int>(frame.width * 4), 0x00FF0000, 0x0000FF00,
      0x000000FF, 0xFF000000);
  for (auto _ : state) IMG_SavePNG(surface, kPeerPath);
  SDL_FreeSurface(surface);
  state.counters["bytes"] = fileBytes(kPeerPath);
}

void ReadPpm_read(benchmark::State& state) {
  sceneFrame().savePPM(kPpmPath);
  for (auto _ : state) benchmark::DoNotOptimize(DrawingFrame::read(kPpmPath).pixelBuffer.data());
}

void ReadPpm_oneFread(benchmark::State& state) {
  sceneFrame().savePPM(kPpmPath);
  const size_t size = static_cast<size_t>(fileBytes(kPpmPath));
  for (auto _ : state) {
    std::vector<char> bytes(size);
    std::FILE* file = std::fopen(kPpmPath, "rb");
    benchmark::DoNotOptimize(std::fread(bytes.data(), 1, size, file));
    std::fclose(file);
  }
}

void ReadPng_read(benchmark::State& state) {
  sceneFrame().savePNG(kPngPath);
  for (auto _ : state) benchmark::DoNotOptimize(DrawingFrame::read(kPngPath).pixelBuffer.data());
}

// libspng's own decode of the same file to 8-bit red, green, blue, alpha, read from disk too.
void ReadPng_spngDecode(benchmark::State& state) {
  sceneFrame().savePNG(kPngPath);
  for (auto _ : state) {
    std::FILE* file = std::fopen(kPngPath, "rb");
    spng_ctx* context = spng_ctx_new(0);
    spng_set_png_file(context, file);
    size_t size = 0;
    spng_decoded_image_size(context, SPNG_FMT_RGBA8, &size);
    std::vector<unsigned char> image(size);
    spng_decode_image(context, image.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
    benchmark::DoNotOptimize(image.data());
    spng_ctx_free(context);
    std::fclose(file);
  }
}

BENCHMARK(SavePng_savePNG)->Unit(benchmark::kMillisecond);
BENCHMARK(SavePng_libpngDefault)->Unit(benchmark::kMillisecond);
BENCHMARK(SavePng_stbImageWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(SavePng_imgSavePNG)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadPpm_read)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadPpm_oneFread)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadPng_read)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadPng_spngDecode)->Unit(benchmark::kMillisecond);

const std::vector<RatioReporter::Row> kRatios = {
    {"savePNG 1920x1080 scene / libpng at its defaults", "SavePng_savePNG", "SavePng_libpngDefault",
     "< 1"},
    {"savePNG 1920x1080 scene / stb_image_write", "SavePng_savePNG", "SavePng_stbImageWrite",
     "< 1"},
    {"savePNG 1920x1080 scene / SDL_image IMG_SavePNG", "SavePng_savePNG", "SavePng_imgSavePNG",
     "< 1"},
    {"read 1920x1080 P6 / one fread of its bytes", "ReadPpm_read", "ReadPpm_oneFread", "<= 2"},
    {"read 1920x1080 PNG / libspng's own decode", "ReadPng_read", "ReadPng_spngDecode", "<= 1.2"},
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(kRatios);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  std::remove(kPngPath);
  std::remove(kPeerPath);
  std::remove(kPpmPath);
  benchmark::Shutdown();
  return 0;
}
