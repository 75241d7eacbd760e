// Faults injected into SDL, hostile sizes, coordinates and save paths, and a randomised check of
// the PPM writer against an independent reader.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "CoutCapture.h"
#include "DrawingWindow.h"
#include "SdlShim.h"
#include "TempDir.h"
#include "TestFiles.h"

namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

// The exact lines the shim records for one renderFrame call on a 64-pixel-wide window: 256 is the
// row pitch, 64 pixels of 4 bytes. A test that opens another width needs another number here.
const Calls kRenderCalls = {"SDL_UpdateTexture(texture, NULL, 256)", "SDL_RenderClear(renderer)",
                            "SDL_RenderCopy(renderer, texture, NULL, NULL)",
                            "SDL_RenderPresent(renderer)"};

// One window serves all four rounds, so a step that failed in one round must also work again in
// the next. Each round expects the full call list, since a failure must not cut the frame short.
TEST(Faults, EachFailingRenderStepIsSilentAndTheNextStillRuns) {
  DrawingWindow window(64, 48, false);
  window.setPixelColour(1, 2, 0xFF102030);
  const std::vector<uint32_t> frame = window.pixelBuffer;
  for (const char* step :
       {"SDL_UpdateTexture", "SDL_RenderClear", "SDL_RenderCopy", "SDL_RenderPresent"}) {
    SCOPED_TRACE(step);
    // Resetting first drops the calls recorded while the window opened or in the round before, so
    // the list compared below holds this frame alone.
    shim::reset();
    shim::fail(step);
    CoutCapture out;
    window.renderFrame();
    EXPECT_EQ(shim::calls(), kRenderCalls);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(window.pixelBuffer, frame);
  }
}

TEST(Faults, PollingWhenSdlReportsNoEventLeavesTheQueueAlone) {
  DrawingWindow window(64, 48, false);
  // Opening a window can queue events of its own. They are cleared so that the mouse motion pushed
  // next is the one the second poll finds.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  SDL_Event pushed{};
  pushed.type = SDL_MOUSEMOTION;
  ASSERT_EQ(SDL_PushEvent(&pushed), 1);
  shim::reset();
  shim::fail("SDL_PollEvent");
  SDL_Event event{};
  EXPECT_FALSE(window.pollForInputEvents(event));
  // With the injected failure lifted, the next poll reaches the real queue. Finding the motion
  // event there proves that the failed poll did not consume it.
  shim::reset();
  ASSERT_TRUE(window.pollForInputEvents(event));
  EXPECT_EQ(event.type, SDL_MOUSEMOTION);
}

// Opens a window in a child process, because a failed setup ends the process and would take the
// test program with it. The arguments are taken by value, so putting the program path in front
// leaves the caller's list alone.
ChildResult openInChild(std::vector<std::string> args) {
  args.insert(args.begin(), SCENARIOS_PATH);
  ChildOptions options;
  options.environment = {{"SDL_VIDEODRIVER", "offscreen"}};
  return runChild(args, options);
}

TEST(Faults, EachFailingSetupStepEndsWithItsMessageAndTearsNothingDown) {
  struct Case {
    const char* function;
    const char* message;
  };
  for (const Case c : {Case{"SDL_Init", "Could not initialise SDL: "},
                       Case{"SDL_CreateWindow", "Could not set video mode: "},
                       Case{"SDL_CreateRenderer", "Could not create renderer: "},
                       Case{"SDL_CreateTexture", "Could not allocate texture: "}}) {
    SCOPED_TRACE(c.function);
    const ChildResult result = openInChild({"--fail", c.function, "open", "64", "48", "0"});
    // The message already ends in a blank and a second one is added here, giving "Could not
    // initialise SDL:  injected failure in SDL_Init".
    EXPECT_EQ(result.out, std::string(c.message) + " injected failure in " + c.function + "\n");
    EXPECT_EQ(result.exitStatus, 1);
    // The failing call is the last SDL call made: nothing is destroyed and SDL is not shut down.
    const std::string lastCall =
        result.err.substr(result.err.rfind('\n', result.err.size() - 2) + 1);
    // The search for the last line starts at size - 2 to step over the closing newline. If there
    // is just one line, rfind gives npos, and npos + 1 wraps to 0, which takes the whole text.
    // Searching from position 0 makes this a test of how the line begins.
    EXPECT_EQ(lastCall.rfind(c.function, 0), 0u) << result.err;
  }
}

// The expected step depends on the offscreen driver that openInChild selects: a zero side gets as
// far as the texture, while a side of 100000 is already refused at the window.
TEST(HostileSizes, EndInAClearOutcome) {
  struct Case {
    const char* width;
    const char* height;
    int status;
    const char* outStart;  // what standard output begins with
  };
  for (const Case c : {Case{"1", "1", 0, ""}, Case{"0", "0", 1, "Could not allocate texture:  "},
                       Case{"0", "48", 1, "Could not allocate texture:  "},
                       Case{"100000", "1", 1, "Could not set video mode:  "},
                       Case{"1", "100000", 1, "Could not set video mode:  "}}) {
    SCOPED_TRACE(std::string(c.width) + " x " + c.height);
    const ChildResult result = openInChild({"open", c.width, c.height, "0"});
    EXPECT_EQ(result.exitStatus, c.status);
    // For the 1 x 1 case the expected start is empty and matches anything, so the exact check for
    // empty output further down does the work there.
    EXPECT_EQ(result.out.rfind(c.outStart, 0), 0u) << result.out;
    if (c.status != 0) {
      // The 1 stands for the newline. "Could not allocate texture:  " has 29 characters, so 30
      // would be the message and newline alone, and more means that SDL's text is present.
      EXPECT_GT(result.out.size(), std::string(c.outStart).size() + 1) << "no SDL error text";
      EXPECT_EQ(result.out.find('\n'), result.out.size() - 1) << "one line";
    } else {
      EXPECT_EQ(result.out, "");
    }
  }
}

TEST(HostileCoordinates, FarOutsideTheFrameAreReportedOnce) {
  DrawingWindow window(1, 1, false);
  const size_t huge = SIZE_MAX;
  CoutCapture out;
  window.setPixelColour(huge, huge, 1);
  window.setPixelColour(0, huge, 1);
  window.setPixelColour(huge, 0, 1);
  // Reading outside the frame gives this fixed colour and prints a report just as writing does,
  // which makes it the fourth line expected below.
  EXPECT_EQ(window.getPixelColour(huge, huge), 0xFFFFFFFFu);
  window.setPixelColour(0, 0, 0xFFABCDEF);
  EXPECT_EQ(window.getPixelColour(0, 0), 0xFFABCDEFu);
  EXPECT_EQ(out.text(),
            "18446744073709551615,18446744073709551615 not on visible screen area\n"
            "0,18446744073709551615 not on visible screen area\n"
            "18446744073709551615,0 not on visible screen area\n"
            "18446744073709551615,18446744073709551615 not on visible screen area\n");
  // The single pixel holds the one valid write, so none of the three writes outside wrapped round
  // to index 0.
  EXPECT_EQ(window.pixelBuffer, std::vector<uint32_t>{0xFFABCDEF});
}

class HostilePaths : public ::testing::Test {
 protected:
  void SetUp() override {
    for (size_t i = 0; i < window.pixelBuffer.size(); ++i) {
      // Gives every pixel its own colour under an opaque alpha: the largest index, 127, yields
      // 1005713, or 0xF5891, which stays clear of the top byte.
      window.pixelBuffer[i] = 0xFF000000u | static_cast<uint32_t>(i * 7919);
    }
  }

  bool save(const std::string& format, const fs::path& path) {
    return format == "ppm" ? window.savePPM(path) : window.saveBMP(path);
  }

  DrawingWindow window{16, 8, false};
  TempDir dir;
};

TEST_F(HostilePaths, UnwritablePlacesGiveFalseAndNoFile) {
  // The file name alone exceeds PATH_MAX, so the path is too long wherever the temporary directory
  // lies.
  const std::string tooLong = (dir / std::string(PATH_MAX + 10, 'a')).string();
  for (const std::string& path :
       {tooLong, std::string("/proc/drawing-frame"), std::string("/proc/version")}) {
    for (const std::string format : {"ppm", "bmp"}) {
      SCOPED_TRACE(format + " " + path.substr(0, 40));
      std::error_code error;  // the too-long path cannot even be looked at
      // Existence is compared before and after rather than expected to be false, because
      // /proc/version is there from the start and must remain.
      const bool existed = fs::exists(path, error);
      CoutCapture out;
      EXPECT_FALSE(save(format, path));
      EXPECT_EQ(out.text(), "");
      EXPECT_EQ(fs::exists(path, error), existed);
    }
  }
}

TEST_F(HostilePaths, SpacesAndNonAsciiNamesAreSavedAsGiven) {
  for (const std::string format : {"ppm", "bmp"}) {
    const fs::path path = dir / ("frame with spaces — ünïcødé 画像." + format);
    ASSERT_TRUE(save(format, path)) << format;
    // The 16 x 8 pixels need at least 384 bytes at three bytes each, and a header comes on top.
    EXPECT_GT(fs::file_size(path), 16u * 8u * 3u);
  }
}

TEST_F(HostilePaths, SavingThroughALinkReplacesTheFileItNames) {
  for (const std::string format : {"ppm", "bmp"}) {
    SCOPED_TRACE(format);
    const fs::path target = dir / ("target." + format);
    const fs::path symbolic = dir / ("symbolic." + format);
    const fs::path hard = dir / ("hard." + format);
    // The old content is far longer than the image, so a save that failed to truncate would leave
    // a tail of x. The temporary stream closes at the end of this statement, before the links are
    // made.
    std::ofstream(target) << std::string(50000, 'x');
    fs::create_symlink(target, symbolic);
    fs::create_hard_link(target, hard);
    ASSERT_TRUE(save(format, symbolic));
    const fs::path reference = dir / ("reference." + format);
    ASSERT_TRUE(save(format, reference));
    // The link must survive and the file behind it change. A save that renamed a new file into
    // place would replace the link, or leave the hard link with the old content.
    EXPECT_TRUE(fs::is_symlink(symbolic));
    EXPECT_EQ(readFile(target), readFile(reference));
    EXPECT_EQ(readFile(hard), readFile(reference));  // the same file under another name
  }
}

// Random frames from 1 x 1 to 97 x 61, saved as PPM and read back by netpbm's own converter
// into the plain text form, compared pixel by pixel.
TEST(PpmProperty, RandomFramesDecodeToTheirPixelsWithAnIndependentReader) {
  const TempDir dir;
  // The fixed seed gives the same frames on every run, so a failing round can be repeated.
  std::mt19937 random(20261213);
  for (int round = 0; round < 30; ++round) {
    DrawingWindow frame;  // export reads only the size and the pixels
    frame.width = std::uniform_int_distribution<size_t>(1, 97)(random);
    frame.height = std::uniform_int_distribution<size_t>(1, 61)(random);
    frame.pixelBuffer.resize(frame.width * frame.height);
    // The alpha byte is random too. PPM has no place for it, which is why the comparison masks it
    // off.
    for (uint32_t& pixel : frame.pixelBuffer) pixel = static_cast<uint32_t>(random());
    SCOPED_TRACE(std::to_string(frame.width) + " x " + std::to_string(frame.height));

    const fs::path path = dir / "frame.ppm";
    ASSERT_TRUE(frame.savePPM(path));
    const ChildResult plain = runChild({"pnmtoplainpnm", path.string()});
    ASSERT_EQ(plain.exitStatus, 0) << plain.err;
    std::istringstream text(plain.out);
    std::string magic;
    size_t width = 0, height = 0, maximum = 0;
    text >> magic >> width >> height >> maximum;
    ASSERT_EQ(magic, "P3");
    ASSERT_EQ(width, frame.width);
    ASSERT_EQ(height, frame.height);
    ASSERT_EQ(maximum, 255u);
    size_t differing = 0;
    for (const uint32_t pixel : frame.pixelBuffer) {
      uint32_t red = 0, green = 0, blue = 0;
      text >> red >> green >> blue;
      // Rebuilds the pixel from its samples: 16, 32 and 48 give 0x102030. Differences are counted,
      // so a bad frame gives one failure instead of up to 5917.
      if ((red << 16 | green << 8 | blue) != (pixel & 0x00FFFFFF)) ++differing;
    }
    // Running out of samples sets the stream's fail state, so this catches a file with fewer
    // pixels than its header promises.
    ASSERT_TRUE(text);
    EXPECT_EQ(differing, 0u);
  }
}

}  // namespace
