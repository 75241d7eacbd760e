// Animated GIF recording, read back by decoders that are not ours: giflib, ffmpeg and Pillow.
// Frame counts, delays, the loop count and every pixel are checked against what was recorded.

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "ChildProcess.h"
#include "DrawingExitFinisher.h"
#include "DrawingGifRecorder.h"
#include "DrawingPaletteQuantiser.h"
#include "FailingAllocation.h"
#include "TempDir.h"

namespace {

using Dither = DrawingPaletteQuantiser::Dither;

struct Picture {
  size_t width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB
};

struct Decoded {
  std::vector<Picture> frames;  // as shown, each frame composed over the ones before
  std::vector<int> delays;      // centiseconds
  std::vector<GifImageDesc> rectangles;
  bool globalPalette = false;
  bool localPalettes = false;
};

// giflib's reading of the file, composed as a player shows it.
Decoded decodeWithGiflib(const std::string& path) {
  Decoded decoded;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
    ADD_FAILURE() << "giflib cannot read " << path << ": " << GifErrorString(error);
    if (gif != nullptr) DGifCloseFile(gif, &error);
    return decoded;
  }
  decoded.globalPalette = gif->SColorMap != nullptr;
  Picture canvas{static_cast<size_t>(gif->SWidth), static_cast<size_t>(gif->SHeight), {}};
  canvas.pixels.assign(canvas.width * canvas.height, 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    const ColorMapObject* map =
        image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
    decoded.localPalettes = decoded.localPalettes || image.ImageDesc.ColorMap != nullptr;
    decoded.rectangles.push_back(image.ImageDesc);
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, i, &control);
    decoded.delays.push_back(control.DelayTime);
    for (int y = 0; y < image.ImageDesc.Height; ++y) {
      for (int x = 0; x < image.ImageDesc.Width; ++x) {
        const GifColorType c = map->Colors[image.RasterBits[y * image.ImageDesc.Width + x]];
        canvas.pixels[(image.ImageDesc.Top + y) * canvas.width + image.ImageDesc.Left + x] =
            static_cast<uint32_t>(c.Red) << 16 | static_cast<uint32_t>(c.Green) << 8 | c.Blue;
      }
    }
    decoded.frames.push_back(canvas);
  }
  DGifCloseFile(gif, &error);
  return decoded;
}

// ffmpeg's decoding: every frame as RGB.
std::vector<Picture> decodeWithFfmpeg(const std::string& path, size_t width, size_t height) {
  const ChildResult run = runChild({"ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo",
                                    "-pix_fmt", "rgb24", "-fps_mode", "passthrough", "-"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  std::vector<Picture> frames;
  const size_t size = width * height * 3;
  for (size_t at = 0; size > 0 && at + size <= run.out.size(); at += size) {
    Picture picture{width, height, std::vector<uint32_t>(width * height)};
    for (size_t i = 0; i < width * height; ++i) {
      const auto byte = [&](size_t k) { return static_cast<uint8_t>(run.out[at + i * 3 + k]); };
      picture.pixels[i] = static_cast<uint32_t>(byte(0)) << 16 | byte(1) << 8 | byte(2);
    }
    frames.push_back(picture);
  }
  EXPECT_EQ(run.out.size() % (size == 0 ? 1 : size), 0u);
  return frames;
}

// Pillow's frame count and durations (milliseconds), and the last frame's pixels.
std::string describeWithPillow(const std::string& path) {
  const char* script =
      "import sys\n"
      "from PIL import Image\n"
      "im = Image.open(sys.argv[1])\n"
      "durations = []\n"
      "for i in range(im.n_frames):\n"
      "    im.seek(i)\n"
      "    durations.append(im.info['duration'])\n"
      "print(im.n_frames, *durations)\n";
  const ChildResult run = runChild({"/usr/bin/python3", "-c", script, path});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  return run.out;
}

int largestError(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  int largest = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    for (int shift = 0; shift <= 16; shift += 8) {
      const int difference =
          std::abs(static_cast<int>(a[i] >> shift & 0xFF) - static_cast<int>(b[i] >> shift & 0xFF));
      largest = std::max(largest, difference);
    }
  }
  return largest;
}

double meanError(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    for (int shift = 0; shift <= 16; shift += 8) {
      sum +=
          std::abs(static_cast<int>(a[i] >> shift & 0xFF) - static_cast<int>(b[i] >> shift & 0xFF));
    }
  }
  return sum / static_cast<double>(a.size() * 3);
}

std::vector<uint32_t> opaqueRgb(const std::vector<uint32_t>& pixels) {
  std::vector<uint32_t> rgb(pixels.size());
  std::transform(pixels.begin(), pixels.end(), rgb.begin(),
                 [](uint32_t p) { return p & 0xFFFFFF; });
  return rgb;
}

// A few colours: a background in four bands and a square that moves one step a frame.
std::vector<uint32_t> fewColourFrame(size_t width, size_t height, int step) {
  static const uint32_t bands[4] = {0xFF102030, 0xFF405060, 0xFFA0B0C0, 0xFFFFFFFF};
  std::vector<uint32_t> pixels(width * height);
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < width; ++x) {
      const size_t left = 4 + 3 * static_cast<size_t>(step);
      const bool square = x >= left && x < left + 8 && y >= 6 && y < 14;
      pixels[y * width + x] = square ? 0xFFE02010 : bands[y * 4 / height];
    }
  }
  return pixels;
}

// Many colours: smooth gradients with a moving highlight, as a renderer makes.
std::vector<uint32_t> manyColourFrame(size_t width, size_t height, int step) {
  std::vector<uint32_t> pixels(width * height);
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < width; ++x) {
      const double dx = static_cast<double>(x) - 20.0 - 5.0 * step,
                   dy = static_cast<double>(y) - 30.0;
      const double glow = std::exp(-(dx * dx + dy * dy) / 400.0);
      const auto channel = [&](double base) {
        return static_cast<uint32_t>(std::clamp(base + 120.0 * glow, 0.0, 255.0));
      };
      const double across = static_cast<double>(x) / static_cast<double>(width);
      const double down = static_cast<double>(y) / static_cast<double>(height);
      pixels[y * width + x] =
          0xFF000000u | channel(255.0 * across) << 16 | channel(255.0 * down) << 8 | channel(80.0);
    }
  }
  return pixels;
}

DrawingPixelReadView viewOf(const std::vector<uint32_t>& pixels, size_t width, size_t height) {
  return DrawingPixelReadView::over(width, height, pixels);
}

TEST(GifRecorder, FewColoursAreExactWithTheirRealDelaysInEveryDecoder) {
  TempDir dir;
  const std::string path = (dir / "few.gif").string();
  constexpr size_t kWidth = 48, kHeight = 32;
  constexpr int kFrames = 8;
  std::vector<std::vector<uint32_t>> recorded;
  DrawingGifRecorder gif;
  ASSERT_TRUE(gif.start(path, kWidth, kHeight)) << gif.error();
  // 5 cs apart, except the last two, 12 cs apart.
  const double times[kFrames] = {0, 0.05, 0.10, 0.15, 0.20, 0.25, 0.30, 0.42};
  for (int i = 0; i < kFrames; ++i) {
    recorded.push_back(fewColourFrame(kWidth, kHeight, i));
    ASSERT_TRUE(gif.add(viewOf(recorded.back(), kWidth, kHeight), times[i]));
  }
  ASSERT_TRUE(gif.finish()) << gif.error();
  EXPECT_TRUE(gif.error().empty());

  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.substr(0, 6), "GIF89a") << "delays and looping need GIF89a";
  const Decoded decoded = decodeWithGiflib(path);
  ASSERT_EQ(decoded.frames.size(), size_t(kFrames));
  EXPECT_EQ(decoded.delays, (std::vector<int>{5, 5, 5, 5, 5, 5, 12, 12}));
  for (int i = 0; i < kFrames; ++i) {
    EXPECT_EQ(decoded.frames[i].pixels, opaqueRgb(recorded[i])) << "frame " << i;
  }
  // After the first, each frame is the rectangle the square moved across: 11 × 8 pixels.
  EXPECT_EQ(decoded.rectangles[0].Width, int(kWidth));
  for (int i = 1; i < kFrames; ++i) {
    EXPECT_EQ(decoded.rectangles[i].Left, 4 + 3 * (i - 1)) << i;
    EXPECT_EQ(decoded.rectangles[i].Top, 6) << i;
    EXPECT_EQ(decoded.rectangles[i].Width, 11) << i;
    EXPECT_EQ(decoded.rectangles[i].Height, 8) << i;
  }

  if (!kLinuxTools) return;
  const std::vector<Picture> byFfmpeg = decodeWithFfmpeg(path, kWidth, kHeight);
  ASSERT_EQ(byFfmpeg.size(), size_t(kFrames));
  for (int i = 0; i < kFrames; ++i) {
    EXPECT_EQ(byFfmpeg[i].pixels, opaqueRgb(recorded[i])) << "ffmpeg, frame " << i;
  }
  EXPECT_EQ(describeWithPillow(path), "8 50 50 50 50 50 50 120 120\n");
}

// giflib's reading of the looping extension: its count, or -1 when the file has none.
int loopCountByGiflib(const std::string& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr || DGifSlurp(gif) != GIF_OK || gif->ImageCount == 0) {
    ADD_FAILURE() << "giflib cannot read " << path << ": " << GifErrorString(error);
    if (gif != nullptr) DGifCloseFile(gif, &error);
    return -2;
  }
  int count = -1;
  const SavedImage& first = gif->SavedImages[0];  // the extensions before the first image
  for (int i = 0; i + 1 < first.ExtensionBlockCount; ++i) {
    const ExtensionBlock& block = first.ExtensionBlocks[i];
    const ExtensionBlock& data = first.ExtensionBlocks[i + 1];
    if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
        std::string(reinterpret_cast<const char*>(block.Bytes), 11) == "NETSCAPE2.0" &&
        data.Function == CONTINUE_EXT_FUNC_CODE && data.ByteCount == 3 && data.Bytes[0] == 1) {
      count = data.Bytes[1] | data.Bytes[2] << 8;
    }
  }
  DGifCloseFile(gif, &error);
  return count;
}

// The loop count as three decoders read it: giflib's extension, Pillow's info["loop"] (0 for
// ever), ffprobe's own reading ("Loop count is N"); and ffmpeg, honouring it, plays the frames on
// past any count for 0 and stops after `loops` plays of them otherwise (ffmpeg counts plays,
// where players in browsers count repeats; either way the stored count is the one asked for).
TEST(GifRecorder, TheLoopCountIsReadAsRecordedByEveryDecoder) {
  TempDir dir;
  constexpr size_t kWidth = 24, kHeight = 16;  // room for the square to move
  for (const int loops : {0, 1, 5, 300}) {
    SCOPED_TRACE(loops);
    const std::string path = (dir / ("loops-" + std::to_string(loops) + ".gif")).string();
    DrawingGifRecorder gif;
    DrawingGifRecorder::Options options;
    options.loops = loops;
    ASSERT_TRUE(gif.start(path, kWidth, kHeight, options)) << gif.error();
    for (int i = 0; i < 2; ++i) {
      const std::vector<uint32_t> frame = fewColourFrame(kWidth, kHeight, i);
      ASSERT_TRUE(gif.add(viewOf(frame, kWidth, kHeight), 0.1 * i));
    }
    ASSERT_TRUE(gif.finish()) << gif.error();
    EXPECT_EQ(loopCountByGiflib(path), loops);

    if (!kLinuxTools) continue;
    const ChildResult pillow = runChild(
        {"/usr/bin/python3", "-c",
         "import sys\nfrom PIL import Image\nprint(Image.open(sys.argv[1]).info.get('loop'))",
         path});
    EXPECT_EQ(pillow.exitStatus, 0) << pillow.err;
    EXPECT_EQ(pillow.out, std::to_string(loops) + "\n");
    const ChildResult probe = runChild({"ffprobe", "-v", "debug", path});
    EXPECT_EQ(probe.exitStatus, 0) << probe.err;
    EXPECT_NE(probe.err.find("Loop count is " + std::to_string(loops) + "\n"), std::string::npos)
        << probe.err;
    constexpr int kMost = 1000;
    const ChildResult played =
        runChild({"ffmpeg", "-v", "error", "-ignore_loop", "0", "-i", path, "-frames:v",
                  std::to_string(kMost), "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt",
                  "rgb24", "-"});
    EXPECT_EQ(played.exitStatus, 0) << played.err;
    EXPECT_EQ(played.out.size() / (kWidth * kHeight * 3), size_t(loops == 0 ? kMost : 2 * loops));
  }
}

// Frames closer than 2 cs: the later replaces the earlier (players show shorter delays as
// 10 cs); an unchanged frame lengthens the one shown.
TEST(GifRecorder, FramesTooCloseAreMergedAndUnchangedFramesLengthenTheShownOne) {
  TempDir dir;
  const std::string path = (dir / "timing.gif").string();
  constexpr size_t kWidth = 40, kHeight = 20;
  const auto frame = [&](int step) { return fewColourFrame(kWidth, kHeight, step); };
  const auto a = frame(0), b = frame(1), c = frame(2), d = frame(3);
  DrawingGifRecorder gif;
  ASSERT_TRUE(gif.start(path, kWidth, kHeight));
  ASSERT_TRUE(gif.add(viewOf(a, kWidth, kHeight), 0.0));
  ASSERT_TRUE(gif.add(viewOf(b, kWidth, kHeight), 0.004));  // replaces a
  ASSERT_TRUE(gif.add(viewOf(c, kWidth, kHeight), 0.03));
  ASSERT_TRUE(gif.add(viewOf(c, kWidth, kHeight), 0.06));  // unchanged
  ASSERT_TRUE(gif.add(viewOf(d, kWidth, kHeight), 0.10));
  ASSERT_TRUE(gif.finish()) << gif.error();
  const Decoded decoded = decodeWithGiflib(path);
  ASSERT_EQ(decoded.frames.size(), 3u);
  EXPECT_EQ(decoded.delays, (std::vector<int>{3, 7, 7}));
  EXPECT_EQ(decoded.frames[0].pixels, opaqueRgb(b));
  EXPECT_EQ(decoded.frames[1].pixels, opaqueRgb(c));
  EXPECT_EQ(decoded.frames[2].pixels, opaqueRgb(d));

  // A frame replaced by one that is the picture already shown: that picture is shown on, as a
  // frame of its own that every decoder reads.
  const std::string back = (dir / "back.gif").string();
  ASSERT_TRUE(gif.start(back, kWidth, kHeight));
  ASSERT_TRUE(gif.add(viewOf(a, kWidth, kHeight), 0.0));
  ASSERT_TRUE(gif.add(viewOf(b, kWidth, kHeight), 0.1));
  ASSERT_TRUE(gif.add(viewOf(a, kWidth, kHeight), 0.104));  // replaces b: a again
  ASSERT_TRUE(gif.add(viewOf(c, kWidth, kHeight), 0.2));
  ASSERT_TRUE(gif.finish()) << gif.error();
  const Decoded again = decodeWithGiflib(back);
  ASSERT_EQ(again.frames.size(), 3u);
  EXPECT_EQ(again.delays, (std::vector<int>{10, 10, 10}));
  EXPECT_EQ(again.frames[0].pixels, opaqueRgb(a));
  EXPECT_EQ(again.frames[1].pixels, opaqueRgb(a));
  EXPECT_EQ(again.frames[2].pixels, opaqueRgb(c));
  if (!kLinuxTools) return;
  const std::vector<Picture> byFfmpeg = decodeWithFfmpeg(back, kWidth, kHeight);
  ASSERT_EQ(byFfmpeg.size(), 3u);
  EXPECT_EQ(byFfmpeg[1].pixels, opaqueRgb(a));
  EXPECT_EQ(byFfmpeg[2].pixels, opaqueRgb(c));
  EXPECT_EQ(describeWithPillow(back), "3 100 100 100\n");
}

// Many colours, through each dithering and both palette choices: undithered, every pixel is
// within a few levels; dithered, single pixels stray further, the picture as close on average.
// A shared palette (the first frame's) serves the later frames' new colours less well.
TEST(GifRecorder, ManyColoursStayWithinTheQuantisersError) {
  constexpr size_t kWidth = 96, kHeight = 64;
  constexpr int kFrames = 4;
  const struct {
    const char* name;
    DrawingGifRecorder::Palette palette;
    Dither dither;
    int largest;
    double mean;
  } cases[] = {
      {"per frame, undithered", DrawingGifRecorder::Palette::perFrame, Dither::none, 20, 4.0},
      {"per frame, ordered", DrawingGifRecorder::Palette::perFrame, Dither::ordered, 40, 8.0},
      {"per frame, diffusion", DrawingGifRecorder::Palette::perFrame, Dither::diffusion, 96, 8.0},
      {"shared, undithered", DrawingGifRecorder::Palette::shared, Dither::none, 64, 8.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = (dir / "many.gif").string();
    DrawingGifRecorder gif;
    DrawingGifRecorder::Options options;
    options.palette = c.palette;
    options.dither = c.dither;
    ASSERT_TRUE(gif.start(path, kWidth, kHeight, options));
    std::vector<std::vector<uint32_t>> recorded;
    for (int i = 0; i < kFrames; ++i) {
      recorded.push_back(manyColourFrame(kWidth, kHeight, i));
      ASSERT_TRUE(gif.add(viewOf(recorded.back(), kWidth, kHeight), 0.1 * i));
    }
    ASSERT_TRUE(gif.finish()) << gif.error();
    const Decoded decoded = decodeWithGiflib(path);
    ASSERT_EQ(decoded.frames.size(), size_t(kFrames));
    EXPECT_EQ(decoded.globalPalette, c.palette == DrawingGifRecorder::Palette::shared);
    EXPECT_EQ(decoded.localPalettes, c.palette == DrawingGifRecorder::Palette::perFrame);
    const std::vector<Picture> byFfmpeg =
        kLinuxTools ? decodeWithFfmpeg(path, kWidth, kHeight) : std::vector<Picture>{};
    if (kLinuxTools) {
      ASSERT_EQ(byFfmpeg.size(), size_t(kFrames));
    }
    for (int i = 0; i < kFrames; ++i) {
      const std::vector<uint32_t> source = opaqueRgb(recorded[i]);
      EXPECT_LE(largestError(decoded.frames[i].pixels, source), c.largest) << "frame " << i;
      EXPECT_LE(meanError(decoded.frames[i].pixels, source), c.mean) << "frame " << i;
      if (kLinuxTools) {
        EXPECT_EQ(byFfmpeg[i].pixels, decoded.frames[i].pixels) << "ffmpeg, frame " << i;
      }
    }
  }
}

TEST(GifRecorder, FailuresAreReportedAndNeverThrow) {
  TempDir dir;
  DrawingGifRecorder gif;
  const std::string missing = dir / "no-such-dir" / "x.gif";
  EXPECT_FALSE(gif.start(missing, 10, 10));
  EXPECT_NE(gif.error().find(missing), std::string::npos) << gif.error();
  EXPECT_FALSE(gif.recording());
  EXPECT_FALSE(gif.start((dir / "big.gif").string(), 70000, 10));
  DrawingGifRecorder::Options options;
  options.colours = 1;
  EXPECT_FALSE(gif.start((dir / "one.gif").string(), 10, 10, options));

  ASSERT_TRUE(gif.start((dir / "sizes.gif").string(), 10, 10)) << gif.error();
  const std::vector<uint32_t> right(100, 0xFF00FF00), wrong(12 * 10, 0xFF00FF00);
  EXPECT_TRUE(gif.add(viewOf(right, 10, 10), 0));
  EXPECT_FALSE(gif.add(viewOf(wrong, 12, 10), 0.1));
  EXPECT_NE(gif.error().find("12 x 10"), std::string::npos) << gif.error();
  EXPECT_FALSE(gif.add(viewOf(right, 10, 10), 0.2));
  EXPECT_FALSE(gif.finish());

  // A recording without frames is no GIF.
  ASSERT_TRUE(gif.start((dir / "empty.gif").string(), 10, 10));
  EXPECT_FALSE(gif.finish());
  EXPECT_NE(gif.error().find("no frame"), std::string::npos) << gif.error();

  // GIF's sides run to 65535, each way, and no further.
  for (const auto& [width, height, fits] :
       {std::tuple{65535, 1, true}, std::tuple{1, 65535, true}, std::tuple{65536, 1, false},
        std::tuple{1, 65536, false}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    EXPECT_EQ(gif.start((dir / "side.gif").string(), width, height), fits) << gif.error();
    EXPECT_EQ(gif.finish(), false) << "no frame was added";
    EXPECT_EQ(gif.failure()->code(),
              fits ? DrawingError::Code::cannotWrite : DrawingError::Code::badArgument);
  }

#ifndef _WIN32
  // A whole recording that only the closing of the file finds no room for (a full device).
  if (std::filesystem::exists("/dev/full")) {
    ASSERT_TRUE(gif.start("/dev/full", 2, 2)) << gif.error();
    const std::vector<uint32_t> pixels(4, 0xFF0000FF);
    EXPECT_TRUE(gif.add(viewOf(pixels, 2, 2), 0));
    EXPECT_FALSE(gif.finish());
    ASSERT_TRUE(gif.failure().has_value());
    EXPECT_EQ(gif.failure()->code(), DrawingError::Code::cannotWrite);
    EXPECT_EQ(gif.error(), "could not write /dev/full");
  }
#endif
}

// Out of memory while copying a frame, or in the worker while encoding one: false and a reason,
// never an exception or a terminated program.
TEST(GifRecorder, RunningOutOfMemoryIsAFailureNotACrash) {
  TempDir dir;
  const std::vector<uint32_t> frame = manyColourFrame(160, 160, 0);  // 102,400 bytes
  const struct {
    const char* where;
    size_t failing;  // bytes
    bool addFails;   // the first add() says so already
  } cases[] = {{"copying the frame", 50000, true},
               {"in the worker (the palette's histogram)", 120000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    DrawingGifRecorder gif;
    ASSERT_TRUE(gif.start((dir / "oom.gif").string(), 160, 160));
    failingAllocation = c.failing;
    const bool firstAdded = gif.add(viewOf(frame, 160, 160), 0);
    for (int i = 1; i < 5; ++i) gif.add(viewOf(frame, 160, 160), 0.1 * i);
    const bool finished = gif.finish();
    failingAllocation = SIZE_MAX;
    EXPECT_EQ(firstAdded, !c.addFails);
    EXPECT_FALSE(finished);
    EXPECT_EQ(gif.error(), "out of memory");
  }
}

// A program that ends through exit() while recording (the window's quit path) still leaves a
// whole file with every frame it handed in.
TEST(GifRecorder, ExitWhileRecordingLeavesAWholeFile) {
  TempDir dir;
  const std::string path = (dir / "exit.gif").string();
  ChildOptions offscreen;
  offscreen.environment = {{"SDL_VIDEODRIVER", kHeadlessVideoDriver}};
  const ChildResult run = runChild({RECORDING_PROBE_PATH, "gif", path, "30"}, offscreen);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, "recorded 30\nExiting\n");
  const Decoded decoded = decodeWithGiflib(path);
  EXPECT_EQ(decoded.frames.size(), 30u);
  if (kLinuxTools) {
    EXPECT_EQ(describeWithPillow(path).substr(0, 3), "30 ");
  }
}

}  // namespace
