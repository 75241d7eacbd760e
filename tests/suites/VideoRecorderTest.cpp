// Video recording through ffmpeg, decoded back by ffmpeg: the frame count, what players need
// (H.264, 4:2:0, even sizes, MP4) and the picture (PSNR against the frames handed in).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <locale>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "DrawingVideoRecorder.h"
#include "TempDir.h"

#ifdef _WIN32

// Not ported to Windows yet: starting says so, and nothing is recorded.
TEST(VideoRecorder, OnWindowsStartingSaysVideoIsNotAvailableYet) {
  TempDir dir;
  DrawingVideoRecorder video;
  EXPECT_FALSE(video.start((dir / "x.mp4").string(), 64, 48));
  EXPECT_EQ(video.error(), "recording video is not available on Windows yet; record a GIF instead");
  EXPECT_FALSE(video.recording());
  EXPECT_FALSE(std::filesystem::exists(dir / "x.mp4"));
}

#else

#include <sys/stat.h>

namespace {

std::vector<uint32_t> movingFrame(size_t width, size_t height, int step) {
  std::vector<uint32_t> pixels(width * height);
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < width; ++x) {
      const double dx = static_cast<double>(x) - 10.0 - 3.0 * step,
                   dy = static_cast<double>(y) - static_cast<double>(height) / 2;
      const double glow = 100.0 * std::exp(-(dx * dx + dy * dy) / 300.0);
      const auto channel = [&](double base) {
        return static_cast<uint32_t>(std::fmin(255.0, base + glow));
      };
      const double across = static_cast<double>(x) / static_cast<double>(width);
      const double down = static_cast<double>(y) / static_cast<double>(height);
      pixels[y * width + x] = 0xFF000000u | channel(40.0 + 150.0 * across) << 16 |
                              channel(30.0 + 120.0 * down) << 8 | channel(90.0);
    }
  }
  return pixels;
}

// ffprobe's word on the video stream (codec, size, pixel format, frame count) and container.
std::string probe(const std::string& path) {
  const ChildResult run =
      runChild({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                "-show_entries", "stream=codec_name,pix_fmt,width,height,nb_read_frames",
                "-show_entries", "format=format_name", "-of", "compact=p=0:nk=1", path});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  return run.out;
}

// The decoded frames' PSNR against the recorded ones, over all frames, in dB; the frame count.
double psnr(const std::string& path, size_t width, size_t height,
            const std::vector<std::vector<uint32_t> >& recorded, size_t& frames) {
  const ChildResult run = runChild(
      {"ffmpeg", "-v", "error", "-i", path, "-vf",
       "format=rgb24,crop=" + std::to_string(width) + ":" + std::to_string(height) + ":0:0", "-f",
       "rawvideo", "-pix_fmt", "rgb24", "-"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const size_t size = width * height * 3;
  frames = run.out.size() / size;
  double squared = 0;
  size_t samples = 0;
  for (size_t f = 0; f < frames && f < recorded.size(); ++f) {
    for (size_t i = 0; i < width * height; ++i) {
      for (int c = 0; c < 3; ++c) {
        const double decoded = static_cast<uint8_t>(run.out[f * size + i * 3 + c]);
        const double wanted = recorded[f][i] >> (16 - 8 * c) & 0xFF;
        squared += (decoded - wanted) * (decoded - wanted);
        ++samples;
      }
    }
  }
  if (samples == 0) return 0;
  return 10.0 * std::log10(255.0 * 255.0 / (squared / static_cast<double>(samples)));
}

TEST(VideoRecorder, FramesDecodeBackAsRecordedInAVideoEveryPlayerOpens) {
  // Odd sizes as well (both edges, or one): padded to even, the picture itself unchanged; and
  // frames that are the left part of wider rows (a view whose stride is not its width).
  const struct {
    size_t width, height, stride;
    const char* stream;
  } cases[] = {{160, 90, 160, "h264|160|90|yuv420p|48\nmov,mp4,m4a,3gp,3g2,mj2\n"},
               {161, 93, 161, "h264|162|94|yuv420p|48\nmov,mp4,m4a,3gp,3g2,mj2\n"},
               {161, 90, 161, "h264|162|90|yuv420p|48\nmov,mp4,m4a,3gp,3g2,mj2\n"},
               {160, 90, 200, "h264|160|90|yuv420p|48\nmov,mp4,m4a,3gp,3g2,mj2\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " of " + std::to_string(c.stride));
    TempDir dir;
    const std::string path = (dir / "out.mp4").string();
    DrawingVideoRecorder video;
    ASSERT_TRUE(video.start(path, c.width, c.height)) << video.error();
    std::vector<std::vector<uint32_t> > recorded;
    for (int i = 0; i < 48; ++i) {
      const std::vector<uint32_t> rows = movingFrame(c.stride, c.height, i);
      ASSERT_TRUE(video.add({c.width, c.height, c.stride, rows.data()})) << video.error();
      recorded.emplace_back();
      for (size_t y = 0; y < c.height; ++y) {
        const uint32_t* row = rows.data() + y * c.stride;
        recorded.back().insert(recorded.back().end(), row, row + c.width);
      }
    }
    ASSERT_TRUE(video.finish()) << video.error();
    EXPECT_FALSE(video.recording());
    EXPECT_EQ(probe(path), c.stream);
    size_t frames = 0;
    EXPECT_GE(psnr(path, c.width, c.height, recorded, frames), 40.0);
    EXPECT_EQ(frames, 48u);
  }
}

// The frame rate reaches ffmpeg as it is written in C, whatever the program's own locale (here
// one whose decimal point is a comma).
TEST(VideoRecorder, TheFrameRateIsTheOneAskedForWhateverTheLocale) {
  struct Comma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  const std::locale before = std::locale::global(std::locale(std::locale::classic(), new Comma));
  TempDir dir;
  const std::string path = (dir / "rate.mp4").string();
  DrawingVideoRecorder video;
  DrawingVideoRecorder::Options options;
  options.framesPerSecond = 12.5;
  const bool started = video.start(path, 16, 16, options);
  const std::vector<uint32_t> frame(16 * 16, 0xFF336699);
  for (int i = 0; started && i < 5; ++i) video.add({16, 16, 16, frame.data()});
  const bool finished = video.finish();
  std::locale::global(before);
  ASSERT_TRUE(started && finished) << video.error();
  const ChildResult run =
      runChild({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                "stream=r_frame_rate", "-of", "compact=p=0:nk=1", path});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, "25/2\n");
}

// An odd edge padded to even keeps the colour of the last real column and row: the padding is a
// copy of them, which 4:2:0 shares its chroma with, and they are themselves left as they were.
// Blue frames whose last column is red and whose last row is green, one edge odd or both.
TEST(VideoRecorder, AnOddEdgeKeepsItsOwnColour) {
  const struct { size_t width, height; } sizes[] = {{161, 90}, {160, 93}, {161, 93}};
  for (const auto& c : sizes) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    std::vector<uint32_t> frame(c.width * c.height, 0xFF2040C0);
    for (size_t y = 0; y < c.height; ++y) frame[y * c.width + c.width - 1] = 0xFFE02020;
    for (size_t x = 0; x < c.width; ++x) frame[(c.height - 1) * c.width + x] = 0xFF20C040;
    TempDir dir;
    const std::string path = (dir / "odd.mp4").string();
    DrawingVideoRecorder video;
    ASSERT_TRUE(video.start(path, c.width, c.height)) << video.error();
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(video.add({c.width, c.height, c.width, frame.data()}));
    ASSERT_TRUE(video.finish()) << video.error();
    const ChildResult run = runChild(
        {"ffmpeg", "-v", "error", "-i", path, "-frames:v", "1", "-vf",
         "format=rgb24,crop=" + std::to_string(c.width) + ":" + std::to_string(c.height) + ":0:0",
         "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    ASSERT_EQ(run.out.size(), c.width * c.height * 3);
    const auto near = [&](size_t x, size_t y, uint32_t wanted) {
      for (int k = 0; k < 3; ++k) {
        const int decoded = static_cast<uint8_t>(run.out[(y * c.width + x) * 3 + k]);
        const int expected = static_cast<int>(wanted >> (16 - 8 * k) & 0xFF);
        if (std::abs(decoded - expected) > 24) return false;
      }
      return true;
    };
    // The odd edges, away from the corner where red and green meet (an even edge's last column
    // or row shares its chroma with the one before it).
    for (size_t y = 0; c.width % 2 != 0 && y + 8 < c.height; y += 7) {
      EXPECT_TRUE(near(c.width - 1, y, 0xE02020)) << "last column, row " << y;
      EXPECT_TRUE(near(c.width - 3, y, 0x2040C0)) << "last column but two, row " << y;
    }
    for (size_t x = 0; c.height % 2 != 0 && x + 8 < c.width; x += 7) {
      EXPECT_TRUE(near(x, c.height - 1, 0x20C040)) << "last row, column " << x;
      EXPECT_TRUE(near(x, c.height - 3, 0x2040C0)) << "last row but two, column " << x;
    }
  }
}

TEST(VideoRecorder, FailuresSayWhatWentWrong) {
  TempDir dir;
  DrawingVideoRecorder video;
  DrawingVideoRecorder::Options options;
  options.program = "drawing-test-no-such-encoder";
  EXPECT_FALSE(video.start((dir / "x.mp4").string(), 64, 48, options));
  EXPECT_EQ(video.error(),
            "drawing-test-no-such-encoder was not found on PATH: recording video needs it (on "
            "Debian or Ubuntu: apt-get install ffmpeg)");
  EXPECT_FALSE(video.recording());
  const std::vector<uint32_t> small(4, 0xFF000000);
  EXPECT_FALSE(video.add({2, 2, 2, small.data()})) << "not recording";

  // What ffmpeg and x264 take, and just past it.
  const struct {
    size_t width, height;
    int quality;
    bool valid;
  } limits[] = {{16384, 2, 18, true},  {16385, 2, 18, false}, {2, 16384, 18, true},
                {2, 16385, 18, false}, {0, 2, 18, false},     {2, 2, 0, true},
                {2, 2, 51, true},      {2, 2, -1, false},     {2, 2, 52, false}};
  for (const auto& c : limits) {
    DrawingVideoRecorder::Options limited;
    limited.quality = c.quality;
    DrawingVideoRecorder checked;
    EXPECT_EQ(checked.start((dir / "limits.mp4").string(), c.width, c.height, limited), c.valid)
        << c.width << " x " << c.height << ", quality " << c.quality << ": " << checked.error();
    checked.finish();  // no frames: whatever ffmpeg makes of that
  }
  const struct {
    double framesPerSecond;
    bool valid;
  } rates[] = {{0, false}, {-1, false}, {NAN, false}, {0.5, true}, {1000, true}, {1000.5, false}};
  for (const auto& c : rates) {
    DrawingVideoRecorder::Options rated;
    rated.framesPerSecond = c.framesPerSecond;
    DrawingVideoRecorder checked;
    EXPECT_EQ(checked.start((dir / "rates.mp4").string(), 2, 2, rated), c.valid)
        << c.framesPerSecond << " frames a second: " << checked.error();
    checked.finish();
  }

  // ffmpeg cannot create the file: the frames are refused once it has gone, and finish says so.
  const std::string unwritable = (dir / "no-such-dir" / "x.mp4").string();
  ASSERT_TRUE(video.start(unwritable, 64, 48)) << video.error();
  const std::vector<uint32_t> frame(64 * 48, 0xFF336699);
  bool refused = false;
  for (int i = 0; i < 2000 && !refused; ++i) refused = !video.add({64, 48, 64, frame.data()});
  EXPECT_TRUE(refused);
  EXPECT_FALSE(video.finish());
  EXPECT_NE(video.error().find(unwritable), std::string::npos) << video.error();

  ASSERT_TRUE(video.start((dir / "sizes.mp4").string(), 64, 48)) << video.error();
  EXPECT_FALSE(video.add({32, 48, 32, frame.data()}));
  EXPECT_NE(video.error().find("32 x 48"), std::string::npos) << video.error();
  video.finish();
  EXPECT_FALSE(video.add({64, 48, 64, frame.data()})) << "finished";
}

// How an encoder that does not make the file ends is said: its exit status, a signal, or a
// program that cannot be started at all (here stand-ins for ffmpeg, scripts that end at once).
TEST(VideoRecorder, AnEncoderThatFailsSaysHow) {
  TempDir dir;
  const struct {
    const char* script;  // null: a file that is no program
    mode_t mode;
    bool starts;
    std::string error;
  } cases[] = {
      {"exit 3", 0755, true, "ffmpeg could not write {} (status 3)"},
      {"kill -9 $$", 0755, true, "ffmpeg could not write {} (ended by a signal)"},
      {"exit 0", 0644, false, "cannot start {program}: Permission denied"},
  };
  int number = 0;
  for (const auto& c : cases) {
    const std::string program = (dir / ("encoder-" + std::to_string(++number))).string();
    std::ofstream(program) << "#!/bin/sh\n" << c.script << "\n";
    ASSERT_EQ(chmod(program.c_str(), c.mode), 0);
    const std::string path = (dir / "x.mp4").string();
    DrawingVideoRecorder::Options options;
    options.program = program;
    DrawingVideoRecorder video;
    std::string expected = c.error;
    expected.replace(expected.find('{'), expected.find('}') + 1 - expected.find('{'),
                     c.starts ? path : program);
    if (c.starts) {
      ASSERT_TRUE(video.start(path, 4, 4, options)) << c.script << ": " << video.error();
      EXPECT_TRUE(video.recording());
      EXPECT_FALSE(video.finish()) << c.script;
    } else {
      EXPECT_FALSE(video.start(path, 4, 4, options)) << c.script;
    }
    EXPECT_FALSE(video.recording());
    EXPECT_EQ(video.error(), expected) << c.script;
    ASSERT_TRUE(video.failure().has_value());
    EXPECT_EQ(video.failure()->code(),
              c.starts ? DrawingError::Code::cannotWrite : DrawingError::Code::unsupported);
  }
}

// Names are files, whatever they look like to ffmpeg: a leading "-" is no option, "pipe:" no
// protocol.
TEST(VideoRecorder, AnyFileNameIsAFile) {
  TempDir dir;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const std::vector<uint32_t> frame(32 * 32, 0xFF808080);
  for (const std::string name : {"-y.mp4", "pipe:1.mp4"}) {
    DrawingVideoRecorder video;
    ASSERT_TRUE(video.start(name, 32, 32)) << video.error();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(video.add({32, 32, 32, frame.data()}));
    EXPECT_TRUE(video.finish()) << name << ": " << video.error();
    EXPECT_GT(std::filesystem::file_size(dir / name), 0u) << name;
  }
  std::filesystem::current_path(previous);
}

TEST(VideoRecorder, ExitWhileRecordingLeavesAWholeFile) {
  TempDir dir;
  const std::string path = (dir / "exit.mp4").string();
  ChildOptions offscreen;
  offscreen.environment = {{"SDL_VIDEODRIVER", kHeadlessVideoDriver}};
  const ChildResult run = runChild({RECORDING_PROBE_PATH, "video", path, "30"}, offscreen);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, "recorded 30\nExiting\n");
  EXPECT_EQ(probe(path), "h264|64|48|yuv420p|30\nmov,mp4,m4a,3gp,3g2,mj2\n");
  // A GIF and a video recorded at once: each is finished at the exit, neither in the other's place.
  const std::string both = (dir / "both").string();
  const ChildResult two = runChild({RECORDING_PROBE_PATH, "both", both, "30"}, offscreen);
  EXPECT_EQ(two.exitStatus, 0) << two.err;
  EXPECT_EQ(two.out, "recorded 30\nExiting\n");
  EXPECT_EQ(probe(both + ".mp4"), "h264|64|48|yuv420p|30\nmov,mp4,m4a,3gp,3g2,mj2\n");
  EXPECT_EQ(probe(both + ".gif"), "gif|64|48|bgra|30\ngif\n");
}

}  // namespace

#endif  // _WIN32
