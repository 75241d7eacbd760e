// Pictures in and out, each beside its peers or baseline in the same run: the PNG encoder on
// three 1920 x 1080 frames (flat, noisy, a photograph) against a plain writer on libdeflate and
// libpng at its default settings, on one core and two, with file sizes, and beside fpnge and one
// memcpy of the frame (the machine's limit) when built with fpnge; savePNG against
// stb_image_write and SDL_image's IMG_SavePNG; reading a binary PPM against one fread of its
// bytes; reading a PNG against libspng's own decode.

#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <png.h>
#include <spng.h>
#include <stb/stb_image_write.h>
#include <sys/stat.h>

#include <libdeflate.h>
#ifdef DRAWING_BENCH_FPNGE
#include <fpnge.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "BenchScratch.h"
#include "DrawingFrame.h"
#include "DrawingPngEncoder.h"
#include "FrameRecorder.h"
#include "RatioReporter.h"
#include "renderer/RasterScene.h"

namespace {

// Each kind of output has its own file in the scratch folder; the peers share one, overwriting
// each other's picture. The strings behind these pointers live as long as the process.
const char* const kPngPath = BenchScratch::path("drawing-image-bench.png");
const char* const kPeerPath = BenchScratch::path("drawing-image-bench-peer.png");
const char* const kPpmPath = BenchScratch::path("drawing-image-bench.ppm");

// Drawn once, at the first call, and shared read-only afterwards. The benchmarks ask for it before
// their timed loops, so drawing the scene isn't measured.
const DrawingFrame& sceneFrame() {
  static const DrawingFrame frame = [] {
    DrawingFrame f(1920, 1080);
    drawRasterScene(f, 0.4f);
    return f;
  }();
  return frame;
}

// Gives 0 when the file can't be examined, so a benchmark whose save produced no file shows a size
// of 0. The double suits the benchmark counters.
double fileBytes(const char* path) {
  struct stat info {};
  return stat(path, &info) == 0 ? static_cast<double>(info.st_size) : 0;
}

// Unpacks 0xAARRGGBB pixels into red, green, blue bytes and drops alpha: 0xFF102030 becomes 0x10,
// 0x20, 0x30. The casts keep the low 8 bits of each shifted value. The result has no padding
// between rows.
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
  // Read after the loop, so it reports the file left by the last pass and adds nothing to the
  // time.
  state.counters["bytes"] = fileBytes(kPngPath);
}

void SavePng_stbImageWrite(benchmark::State& state) {
  const DrawingFrame& frame = sceneFrame();
  for (auto _ : state) {
    // The conversion is inside the timed loop on purpose: stb_image_write takes separate bytes, so
    // a caller holding packed pixels has to pay for this step on each save.
    const std::vector<unsigned char> rgb = rgbBytes(frame);
    stbi_write_png(kPeerPath, static_cast<int>(frame.width), static_cast<int>(frame.height), 3,
                   rgb.data(), static_cast<int>(frame.width * 3));
  }
  state.counters["bytes"] = fileBytes(kPeerPath);
}

void SavePng_imgSavePNG(benchmark::State& state) {
  const DrawingFrame& frame = sceneFrame();
  // SDL takes a non-const pointer, hence the cast; the surface refers to the frame's pixels and
  // doesn't own them. It is made once, outside the timing, and the frame must outlive it.
  SDL_Surface* surface = SDL_CreateRGBSurfaceFrom(
      const_cast<uint32_t*>(frame.pixelBuffer.data()), static_cast<int>(frame.width),
      static_cast<int>(frame.height), 32, static_cast<int>(frame.width * 4), 0x00FF0000, 0x0000FF00,
      0x000000FF, 0xFF000000);
  for (auto _ : state) IMG_SavePNG(surface, kPeerPath);
  SDL_FreeSurface(surface);
  state.counters["bytes"] = fileBytes(kPeerPath);
}

// The three frames PNG encoding is measured on, each 1920 x 1080: the raster scene (flat colours
// and smooth shading), the same with per-channel noise of standard deviation 6 (what a Monte
// Carlo ray tracer shows before it converges), and a photograph (the earth texture that Debian's
// assimp-testmodels ships, 2048 x 1024, cropped and repeated to size).
const char* const kPhotoPath = "/usr/share/assimp/models/LWO/LWO2/MappingModes/earthSpherical.jpg";

// Looks up a test picture by name. The noisy and photo frames are both built at the first call,
// whichever name is asked for, so callers fetch their frame before the timed loop. The pointer
// refers to a static frame and must not be freed.
const DrawingFrame* testFrame(const std::string& name) {
  static const DrawingFrame noisy = [] {
    DrawingFrame frame = sceneFrame();
    // The fixed seed gives the same noise on each run of a given build, so times and file sizes
    // can be compared between runs.
    std::mt19937 random(6);
    std::normal_distribution<float> noise(0.0f, 6.0f);
    for (uint32_t& pixel : frame.pixelBuffer) {
      uint32_t out = 0xFF000000;
      // Visits blue, green and red at shifts 0, 8 and 16, each with its own noise sample. Alpha
      // isn't disturbed: it is set to opaque above.
      for (int shift = 0; shift <= 16; shift += 8) {
        const float value = static_cast<float>((pixel >> shift) & 0xFF) + noise(random);
        // Clamping comes before rounding and shifting, because a value outside 0 to 255 would
        // spill into neighbouring channels. A channel of 250 with noise 9.4 gives 255, one of 3
        // with noise -7.2 gives 0.
        out |= static_cast<uint32_t>(std::lround(std::clamp(value, 0.0f, 255.0f))) << shift;
      }
      pixel = out;
    }
    return frame;
  }();
  static const DrawingFrame photo = []() -> DrawingFrame {
    SDL_Surface* loaded = IMG_Load(kPhotoPath);
    // An empty frame marks the photograph as unavailable; the last line of testFrame turns it into
    // a null pointer.
    if (loaded == nullptr) return DrawingFrame();
    // Converts to the frame's own packed layout, so that rows can be copied pixel by pixel below.
    // The result is a separate surface, so the loaded one can be freed at once.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    DrawingFrame frame(1920, 1080);
    for (size_t y = 0; y < frame.height; ++y) {
      // The row address is computed in bytes from the pitch, since a surface's rows may be padded.
      // The remainder repeats the picture downwards: with a height of 1024, row 1079 is taken from
      // source row 55.
      const auto* row = reinterpret_cast<const uint32_t*>(
          static_cast<const unsigned char*>(argb->pixels) +
          (y % static_cast<size_t>(argb->h)) * static_cast<size_t>(argb->pitch));
      for (size_t x = 0; x < frame.width; ++x) {
        frame.pixelBuffer[y * frame.width + x] = row[x % static_cast<size_t>(argb->w)];
      }
    }
    SDL_FreeSurface(argb);
    return frame;
  }();
  if (name == "flat") return &sceneFrame();
  if (name == "noisy") return &noisy;
  // Names other than "flat" and "noisy" end up here. Callers that may ask for the photo have to
  // handle null.
  return photo.pixelBuffer.empty() ? nullptr : &photo;
}

std::vector<unsigned char> encodeDrawing(const DrawingFrame& frame, unsigned threads,
                                         DrawingPngEncoder::Path path) {
  return DrawingPngEncoder::encode(frame, threads, path);
}

// PNG stores its integers with the highest byte first: 1920 is 0x00000780 and is appended as 00 07
// in the middle pair's order 00, 00, 07, 80.
void putBigEndian(std::vector<unsigned char>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<unsigned char>(value >> shift));
}

// Appends one chunk as length, type, data and checksum. The length counts the data alone, so the
// 13-byte IHDR takes 4 + 4 + 13 + 4 = 25 bytes in the file.
void putChunk(std::vector<unsigned char>& png, const char* type, const unsigned char* data,
              size_t size) {
  putBigEndian(png, static_cast<uint32_t>(size));
  // An index rather than a pointer, because the inserts that follow may move the vector's storage.
  const size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data, data + size);
  // The checksum covers the type and the data but not the length, hence size + 4 bytes from start.
  // For IEND, which has no data, it covers the four type bytes alone.
  putBigEndian(png, static_cast<uint32_t>(libdeflate_crc32(0, png.data() + start, size + 4)));
}

// The baseline: a plain PNG writer on libdeflate, every row with the "up" filter, compressed in
// one call at level 1, in one IDAT chunk.
std::vector<unsigned char> encodeLibdeflate(const DrawingFrame& frame) {
  const size_t rowBytes = frame.width * 3;
  // Each row has one extra byte in front for its filter type: (5760 + 1) * 1080 = 6221880 bytes
  // for a 1920 x 1080 frame.
  std::vector<unsigned char> raw((rowBytes + 1) * frame.height);
  // The row above the first one counts as zeros in PNG, so the first row comes out of the
  // subtraction unchanged.
  std::vector<unsigned char> above(rowBytes, 0), row(rowBytes);
  for (size_t y = 0; y < frame.height; ++y) {
    const uint32_t* pixels = frame.pixelBuffer.data() + y * frame.width;
    for (size_t x = 0; x < frame.width; ++x) {
      row[3 * x] = static_cast<unsigned char>(pixels[x] >> 16);
      row[3 * x + 1] = static_cast<unsigned char>(pixels[x] >> 8);
      row[3 * x + 2] = static_cast<unsigned char>(pixels[x]);
    }
    unsigned char* out = raw.data() + y * (rowBytes + 1);
    // Filter type 2 is "up": each byte is stored as its difference from the byte above, modulo
    // 256. A 10 below a 12 becomes 254, and a decoder adds the 12 back to get 10.
    out[0] = 2;
    for (size_t i = 0; i < rowBytes; ++i)
      out[i + 1] = static_cast<unsigned char>(row[i] - above[i]);
    // Makes the unfiltered row the reference for the next one without copying it. The old contents
    // left in row don't matter, as the next pass overwrites them all.
    above.swap(row);
  }
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(1);
  // With a buffer of the bound's size the compressed data is sure to fit. The call returns the
  // real length, and the resize cuts the vector down to it before it goes into the IDAT chunk.
  std::vector<unsigned char> zlib(libdeflate_zlib_compress_bound(compressor, raw.size()));
  zlib.resize(
      libdeflate_zlib_compress(compressor, raw.data(), raw.size(), zlib.data(), zlib.size()));
  libdeflate_free_compressor(compressor);
  // The eight signature bytes that each PNG file starts with; the chunks must follow in the order
  // IHDR, IDAT, IEND.
  std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<unsigned char> header;
  putBigEndian(header, static_cast<uint32_t>(frame.width));
  putBigEndian(header, static_cast<uint32_t>(frame.height));
  // After width and height: 8 bits per channel, colour type 2 (red, green, blue without alpha),
  // then the standard compression and filter methods and no interlacing.
  header.insert(header.end(), {8, 2, 0, 0, 0});
  putChunk(png, "IHDR", header.data(), header.size());
  putChunk(png, "IDAT", zlib.data(), zlib.size());
  putChunk(png, "IEND", nullptr, 0);
  return png;
}

// libpng as its documentation's simplest writer uses it: default compression and filters, rows
// of red, green and blue converted one at a time, written into memory.
std::vector<unsigned char> encodeLibpng(const DrawingFrame& frame) {
  std::vector<unsigned char> out;
  std::vector<png_byte> row(frame.width * 3);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp writer, png_bytep data, png_size_t size) {
        // libpng hands over its output in pieces. The io pointer is the address of out given at
        // registration, so each piece is appended to the vector that is returned.
        auto* bytes = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(writer));
        bytes->insert(bytes->end(), data, data + size);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width),
               static_cast<png_uint_32>(frame.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The header has to be written before the first row, and png_write_end after the last one to
  // finish the compressed data and add the closing chunk.
  png_write_info(png, info);
  for (size_t y = 0; y < frame.height; ++y) {
    for (size_t x = 0; x < frame.width; ++x) {
      const uint32_t pixel = frame.pixelBuffer[y * frame.width + x];
      // One row buffer is reused for the whole picture, which works because png_write_row is done
      // with the caller's bytes when it returns.
      row[3 * x] = static_cast<png_byte>(pixel >> 16);
      row[3 * x + 1] = static_cast<png_byte>(pixel >> 8);
      row[3 * x + 2] = static_cast<png_byte>(pixel);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

using Encoder = std::vector<unsigned char> (*)(const DrawingFrame&);
// The order is fixed by DRAWING_ENCODE_PNG, which picks entries by index 0 to 4; moving one would
// time an encoder under another's name. The list must also stay above the registrations, since
// they read it during static initialisation. printSizes uses the names as labels and recognises
// "libpng" by its text.
const std::vector<std::pair<std::string, Encoder>> kEncoders = {
    {"drawing",
     [](const DrawingFrame& f) { return encodeDrawing(f, 1, DrawingPngEncoder::Path::Fastest); }},
    {"drawing2threads",
     [](const DrawingFrame& f) { return encodeDrawing(f, 2, DrawingPngEncoder::Path::Fastest); }},
    {"drawingPortable",
     [](const DrawingFrame& f) { return encodeDrawing(f, 1, DrawingPngEncoder::Path::Portable); }},
    {"libdeflate", encodeLibdeflate},
    {"libpng", encodeLibpng},
};

// Times one encoder on one named frame, all in memory with no file written. The encoder arrives as
// a plain function pointer, so each one is called in the same way.
void EncodePng(benchmark::State& state, Encoder encoder, const char* frameName) {
  const DrawingFrame* frame = testFrame(frameName);
  if (frame == nullptr) {
    // Marks this benchmark as failed with a reason and returns before the loop, so a machine
    // without the photograph still runs the others.
    state.SkipWithError("no photo frame: install assimp-testmodels");
    return;
  }
  size_t bytes = 0;
  // Keeping only the size lets each result be freed within the pass, so allocating and releasing
  // the output is part of the time, for all the encoders alike.
  for (auto _ : state) bytes = encoder(*frame).size();
  state.counters["bytes"] = static_cast<double>(bytes);
}

#ifdef DRAWING_BENCH_FPNGE
// fpnge at its default level (its best predictor for each row), on RGB bytes made before the
// timing into an output buffer allocated before it: its own time only, at the least.
size_t encodeFpnge(const DrawingFrame& frame, const std::vector<unsigned char>& rgb,
                   std::vector<unsigned char>& out) {
  FPNGEOptions options;
  FPNGEFillOptions(&options, FPNGE_COMPRESS_LEVEL_DEFAULT, FPNGE_CICP_NONE);
  // Sized for the worst case of 1 byte per channel and 3 channels. The vector keeps that size; the
  // encoded length is the return value, not out.size().
  out.resize(FPNGEOutputAllocSize(1, 3, frame.width, frame.height));
  return FPNGEEncode(1, 3, rgb.data(), frame.width, frame.width * 3, frame.height, out.data(),
                     &options);
}

void EncodePngFpnge(benchmark::State& state, const char* frameName) {
  const DrawingFrame* frame = testFrame(frameName);
  if (frame == nullptr) {
    state.SkipWithError("no photo frame: install assimp-testmodels");
    return;
  }
  // Converted once before the loop, unlike in the stb_image_write benchmark, so the cost of
  // unpacking pixels isn't charged to fpnge.
  const std::vector<unsigned char> rgb = rgbBytes(*frame);
  std::vector<unsigned char> out;
  size_t bytes = 0;
  for (auto _ : state) bytes = encodeFpnge(*frame, rgb, out);
  state.counters["bytes"] = static_cast<double>(bytes);
}
// The frame's name is used twice: pasted into the benchmark's name, as in fpnge_flat, and turned
// into the string passed to testFrame.
#define DRAWING_ENCODE_PNG_FPNGE(frame) \
  BENCHMARK_CAPTURE(EncodePngFpnge, fpnge_##frame, #frame)->Unit(kMs)
#else
// Without fpnge the macro still has to expand to something that accepts the semicolon after it at
// namespace scope; a true static_assert does that and registers nothing.
#define DRAWING_ENCODE_PNG_FPNGE(frame) static_assert(true)
#endif

// The machine's limit: one memcpy of the frame's pixels into memory already touched.
void EncodePngMemcpy(benchmark::State& state, const char* frameName) {
  // Used without a null check, so only "flat" or "noisy" may be registered here; the photo can be
  // missing.
  const DrawingFrame& frame = *testFrame(frameName);
  // Creating the vector writes zeros to all 8294400 bytes, so the timed copies don't pay for
  // mapping fresh pages.
  std::vector<uint32_t> copy(frame.pixelBuffer.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), frame.pixelBuffer.data(), copy.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
}

// Registers the encoders for one frame. DRAWING_ENCODE_PNG(flat) makes names such as
// EncodePng/drawing_flat, which the rows of kRatios must repeat exactly.
#define DRAWING_ENCODE_PNG(frame)                                                                \
  BENCHMARK_CAPTURE(EncodePng, drawing_##frame, kEncoders[0].second, #frame)->Unit(kMs);         \
  BENCHMARK_CAPTURE(EncodePng, drawing2threads_##frame, kEncoders[1].second, #frame)->Unit(kMs); \
  BENCHMARK_CAPTURE(EncodePng, drawingPortable_##frame, kEncoders[2].second, #frame)->Unit(kMs); \
  BENCHMARK_CAPTURE(EncodePng, libdeflate_##frame, kEncoders[3].second, #frame)->Unit(kMs);      \
  BENCHMARK_CAPTURE(EncodePng, libpng_##frame, kEncoders[4].second, #frame)->Unit(kMs);          \
  DRAWING_ENCODE_PNG_FPNGE(frame)
// May follow the macros that mention it, since they are expanded only in the lines below, where
// the name is already declared.
constexpr benchmark::TimeUnit kMs = benchmark::kMillisecond;
DRAWING_ENCODE_PNG(flat);
DRAWING_ENCODE_PNG(noisy);
DRAWING_ENCODE_PNG(photo);
// Registered for one frame only: the time of a memcpy depends on the number of bytes, not on their
// values, so the photo's ratio uses it as well.
BENCHMARK_CAPTURE(EncodePngMemcpy, memcpy_flat, "flat")->Unit(kMs);

// Recording 1080p frames of the noisy kind with --record's FrameRecorder: the frame loop only
// copies each frame, the worker encodes and writes; frames per second sustained, from the first
// frame handed in to the last one on disk.
void Record_noisyFrames(benchmark::State& state) {
  const DrawingFrame& frame = *testFrame("noisy");
  // path only makes up a name inside the scratch folder, so the directory itself still has to be
  // created before the recorder starts.
  const std::string directory = BenchScratch::path("drawing-record-bench");
  std::filesystem::create_directories(directory);
  constexpr int kFrames = 30;
  for (auto _ : state) {
    FrameRecorder recorder;
    recorder.start(directory);
    for (int i = 0; i < kFrames; ++i) recorder.add(frame.pixelBuffer, frame.width, frame.height);
    // Part of the timed pass, so that frames handed over but not yet written count too. Without it
    // the loop would measure little more than the copying.
    recorder.finish();
  }
  // A rate counter divides the total number of frames by the elapsed time: 2 passes of 30 frames
  // in 3 seconds give 20 per second.
  state.counters["frames_per_second"] =
      benchmark::Counter(static_cast<double>(kFrames) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  std::filesystem::remove_all(directory);
}
// Real time is needed because the work happens on another thread; the default CPU time of the main
// thread would leave most of it out and inflate the rate.
BENCHMARK(Record_noisyFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

// File sizes beside libpng's, computed once outside the timing.
void printSizes() {
  std::cout << "\nPNG size / libpng's default size\n";
  for (const std::string frame : {"flat", "noisy", "photo"}) {
    const DrawingFrame* f = testFrame(frame);
    // Leaves the photo's line out when the picture isn't installed.
    if (f == nullptr) continue;
    const double libpng = static_cast<double>(encodeLibpng(*f).size());
    std::cout << "  " << frame << ": libpng " << static_cast<size_t>(libpng) << " bytes";
    for (const auto& [name, encoder] : kEncoders) {
      if (name == "libpng") continue;
      // Each figure is a size divided by libpng's for the same frame, so below 1 means a smaller
      // file: 0.500 x is half the size.
      std::cout << ", " << name << " " << std::fixed << std::setprecision(3)
                << static_cast<double>(encoder(*f).size()) / libpng << " x";
    }
#ifdef DRAWING_BENCH_FPNGE
    std::vector<unsigned char> out;
    std::cout << ", fpnge " << std::fixed << std::setprecision(3)
              << static_cast<double>(encodeFpnge(*f, rgbBytes(*f), out)) / libpng << " x";
#endif
    std::cout << "\n";
  }
}

void ReadPpm_read(benchmark::State& state) {
  // Each reading benchmark writes its own input first, outside the timing, so it works when a
  // filter selects it alone.
  sceneFrame().savePPM(kPpmPath);
  // A pass covers opening, reading and building a new frame. The temporary frame lives until the
  // end of the statement, so the pointer is valid while it is used.
  for (auto _ : state) benchmark::DoNotOptimize(DrawingFrame::read(kPpmPath).pixelBuffer.data());
}

void ReadPpm_oneFread(benchmark::State& state) {
  sceneFrame().savePPM(kPpmPath);
  const size_t size = static_cast<size_t>(fileBytes(kPpmPath));
  for (auto _ : state) {
    // Allocated anew on each pass, because a reader that returns a new frame has to obtain memory
    // each time as well.
    std::vector<char> bytes(size);
    std::FILE* file = std::fopen(kPpmPath, "rb");
    benchmark::DoNotOptimize(std::fread(bytes.data(), 1, size, file));
    std::fclose(file);
  }
}

const char* const kBmpPath = BenchScratch::path("drawing-image-bench.bmp");

// Reading a 1920 x 1080 32-bit BMP (as saveBMP writes it) with the library's reader, and with
// SDL's (SDL_LoadBMP, then converted to the frame's pixel format, as the library once did).
void ReadBmp_read(benchmark::State& state) {
  sceneFrame().saveBMP(kBmpPath);
  for (auto _ : state) benchmark::DoNotOptimize(DrawingFrame::read(kBmpPath).pixelBuffer.data());
}

void ReadBmp_sdl(benchmark::State& state) {
  sceneFrame().saveBMP(kBmpPath);
  for (auto _ : state) {
    SDL_Surface* loaded = SDL_LoadBMP(kBmpPath);
    // Brings the loaded picture to 0xAARRGGBB whatever layout SDL chose for it, so both readers
    // end with the same kind of pixels.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    std::vector<uint32_t> pixels(static_cast<size_t>(argb->w) * static_cast<size_t>(argb->h));
    for (int y = 0; y < argb->h; ++y) {
      // Copied row by row because the surface's pitch may exceed width * 4, while the vector holds
      // the rows without gaps.
      std::memcpy(pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(argb->w),
                  static_cast<const unsigned char*>(argb->pixels) +
                      static_cast<size_t>(y) * static_cast<size_t>(argb->pitch),
                  static_cast<size_t>(argb->w) * 4);
    }
    benchmark::DoNotOptimize(pixels.data());
    SDL_FreeSurface(argb);
    SDL_FreeSurface(loaded);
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
    // A context decodes a single image, so each pass needs a new one. The file must be attached
    // before the size is asked for, since the answer comes from the picture's header.
    spng_ctx* context = spng_ctx_new(0);
    spng_set_png_file(context, file);
    size_t size = 0;
    // Four bytes a pixel, so 1920 * 1080 * 4 = 8294400 here; the decoder needs a buffer of at
    // least this size.
    spng_decoded_image_size(context, SPNG_FMT_RGBA8, &size);
    std::vector<unsigned char> image(size);
    spng_decode_image(context, image.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
    benchmark::DoNotOptimize(image.data());
    // The context reads through the file handle, so it is released first and the handle closed
    // after it.
    spng_ctx_free(context);
    std::fclose(file);
  }
}

BENCHMARK(SavePng_savePNG)->Unit(benchmark::kMillisecond);
BENCHMARK(SavePng_stbImageWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(SavePng_imgSavePNG)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadPpm_read)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadPpm_oneFread)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadPng_read)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadBmp_read)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadBmp_sdl)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadPng_spngDecode)->Unit(benchmark::kMillisecond);

// Each row holds a label, the subject, its baseline and the goal. Captured benchmarks are named
// function/case, so the text must match the registrations above. A subject taking 10 ms against a
// baseline of 40 ms gives 0.25, which just meets "<= 0.25".
const std::vector<RatioReporter::Row> kRatios = {
    {"PNG flat: encoder, 1 core / libdeflate level 1 writer", "EncodePng/drawing_flat",
     "EncodePng/libdeflate_flat", "<= 0.25"},
    {"PNG noisy: encoder, 1 core / libdeflate level 1 writer", "EncodePng/drawing_noisy",
     "EncodePng/libdeflate_noisy", "<= 0.25"},
    {"PNG photo: encoder, 1 core / libdeflate level 1 writer", "EncodePng/drawing_photo",
     "EncodePng/libdeflate_photo", "<= 0.25"},
    {"PNG flat: encoder, 1 core / fpnge", "EncodePng/drawing_flat", "EncodePngFpnge/fpnge_flat",
     "<= 1"},
    {"PNG noisy: encoder, 1 core / fpnge", "EncodePng/drawing_noisy", "EncodePngFpnge/fpnge_noisy",
     "<= 1"},
    {"PNG photo: encoder, 1 core / fpnge", "EncodePng/drawing_photo", "EncodePngFpnge/fpnge_photo",
     "<= 1"},
    {"PNG flat: encoder, 1 core / memcpy of the frame", "EncodePng/drawing_flat",
     "EncodePngMemcpy/memcpy_flat", "report"},
    {"PNG photo: encoder, 1 core / memcpy of the frame", "EncodePng/drawing_photo",
     "EncodePngMemcpy/memcpy_flat", "report"},
    {"PNG flat: encoder, 2 threads / libdeflate writer", "EncodePng/drawing2threads_flat",
     "EncodePng/libdeflate_flat", "report"},
    {"PNG noisy: encoder, 2 threads / libdeflate writer", "EncodePng/drawing2threads_noisy",
     "EncodePng/libdeflate_noisy", "report"},
    {"PNG photo: encoder, 2 threads / libdeflate writer", "EncodePng/drawing2threads_photo",
     "EncodePng/libdeflate_photo", "report"},
    {"PNG flat: portable path / AVX2 path", "EncodePng/drawingPortable_flat",
     "EncodePng/drawing_flat", "report"},
    {"PNG noisy: portable path / AVX2 path", "EncodePng/drawingPortable_noisy",
     "EncodePng/drawing_noisy", "report"},
    {"PNG flat: encoder / libpng at its defaults", "EncodePng/drawing_flat",
     "EncodePng/libpng_flat", "< 1"},
    {"savePNG 1920x1080 scene / stb_image_write", "SavePng_savePNG", "SavePng_stbImageWrite",
     "< 1"},
    {"savePNG 1920x1080 scene / SDL_image IMG_SavePNG", "SavePng_savePNG", "SavePng_imgSavePNG",
     "< 1"},
    {"read 1920x1080 P6 / one fread of its bytes", "ReadPpm_read", "ReadPpm_oneFread", "<= 2"},
    {"read 1920x1080 PNG / libspng's own decode", "ReadPng_read", "ReadPng_spngDecode", "<= 1.2"},
    {"read 1920x1080 32-bit BMP / SDL's reader", "ReadBmp_read", "ReadBmp_sdl", "report"},
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has taken out the flags it knows, so anything still left is a mistake in the
  // command line and stops the run before it starts.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(kRatios);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  // Runs after the timing is over and encodes the frames again whatever filter was given, so even
  // a run of one benchmark prints the size table.
  printSizes();
  std::remove(kPngPath);
  std::remove(kPeerPath);
  std::remove(kPpmPath);
  std::remove(kBmpPath);
  benchmark::Shutdown();
  return 0;
}
