// The merge program, run as a child process: films of distinct passes merged into the frame of
// all the passes and its picture with a stated mapping (each option's value as the library's),
// and its exact output and exit status.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "DrawingFrame.h"
#include "DrawingLightFrame.h"
#include "TempDir.h"
#include "TestFiles.h"

namespace {

// Pass `pass` of a small render: a sample a pixel from a generator of the pixel and the pass.
void tracePass(DrawingLightFrame& light, int pass) {
  // The samples are a pure function of width, pixel and pass, so tracing one pass into two frames
  // of the same width gives both the same light. The tests rely on this to build their expected
  // frames without sharing any state.
  for (size_t y = 0; y < light.height(); ++y) {
    for (size_t x = 0; x < light.width(); ++x) {
      // The factor of 64 keeps seeds distinct while passes stay in 0 to 63: pixel (12, 6) of a
      // 13-wide frame has index 90, so pass 3 seeds 5763 and the next pixel would start at 5824.
      std::mt19937_64 random((y * light.width() + x) * 64 + uint64_t(pass));
      std::uniform_real_distribution<double> unit(0.0, 1.5);
      light.addSample(x, y, glm::dvec3(unit(random), unit(random), unit(random)));
    }
  }
}

// Each pass is traced twice, once into a frame saved as its own film and once into the running
// total. The child merges the films, and its film and picture are then compared with that total.
TEST(Merge, FilmsOfDistinctPassesMergeIntoTheFrameOfAllThePasses) {
  TempDir dir;
  DrawingLightFrame all(13, 7);
  std::vector<std::string> args = {MERGE_PATH};
  for (int pass = 0; pass < 4; ++pass) {
    DrawingLightFrame one(13, 7);
    tracePass(one, pass);
    tracePass(all, pass);
    const std::string film = dir / ("pass-" + std::to_string(pass) + ".npy");
    ASSERT_TRUE(one.saveFilm(film));
    // Films join the command line in pass order, which the bit-for-bit comparison below needs
    // because floating-point sums depend on the order of adding.
    args.push_back(film);
  }
  const std::string picture = dir / "merged.png", merged = dir / "merged.npy";
  // Every option here has its counterpart among the fields of `look` below; change the two
  // together.
  args.insert(args.end(), {"--out", picture, "--film", merged, "--display", "gamma", "--gamma", "2",
                           "--scale", "256", "--high", "0.999", "--rounding", "down", "--tone",
                           "reinhard", "--exposure", "0.75"});
  const ChildResult run = runChild(args);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "merged 4 films of 13 x 7\n");
  // Stops here on failure, since the checks below read files that only a successful run leaves.
  // The two text checks come first so that the child's message is still reported.
  ASSERT_EQ(run.exitStatus, 0);
  // One pass a film, added in order: the sums of one run, bit for bit (its bytes are its film's).
  EXPECT_EQ(readFile(dir / "merged.npy"), all.encodeFilm());
  DrawingLightFrame::Resolve look;
  look.exposure = 0.75f;
  look.curve = DrawingLightFrame::ToneCurve::reinhard;
  look.display = DrawingLightFrame::DisplayCurve::gamma;
  look.gamma = 2;
  look.scale = 256;
  look.high = 0.999;
  look.rounding = DrawingLightFrame::Rounding::down;
  EXPECT_EQ(DrawingFrame::read(picture).pixelBuffer, all.resolve(look).pixelBuffer);
  // With the defaults, into light of its own: the means.
  const ChildResult hdr = runChild({MERGE_PATH, args[1], args[2], "--out", dir / "two.pfm"});
  EXPECT_EQ(hdr.exitStatus, 0) << hdr.err;
  // args[0] is the program, so args[1] and args[2] were the films of passes 0 and 1, the two
  // traced again here.
  DrawingLightFrame two(13, 7);
  tracePass(two, 0);
  tracePass(two, 1);
  // Compares one pixel only, the last column of the last row.
  EXPECT_EQ(DrawingLightFrame::read(dir / "two.pfm").mean(12, 6), two.mean(12, 6));
}

TEST(Merge, EachOptionsValueIsItsMapping) {
  TempDir dir;
  DrawingLightFrame light(9, 5);
  tracePass(light, 0);
  tracePass(light, 1);
  const std::string film = dir / "film.npy", picture = dir / "out.png";
  ASSERT_TRUE(light.saveFilm(film));
  using Resolve = DrawingLightFrame::Resolve;
  using Tone = DrawingLightFrame::ToneCurve;
  using Display = DrawingLightFrame::DisplayCurve;
  // Pairs command-line words with the same settings made directly on a Resolve. The lambdas
  // capture nothing, which lets them convert to plain function pointers.
  const struct {
    std::vector<std::string> args;
    void (*set)(Resolve&);
  } cases[] = {
      {{"--tone", "clamp", "--exposure", "3"},
       [](Resolve& r) {
         r.curve = Tone::clamp;
         r.exposure = 3;
       }},
      {{"--tone", "reinhard"}, [](Resolve& r) { r.curve = Tone::reinhard; }},
      {{"--tone", "filmic"}, [](Resolve& r) { r.curve = Tone::filmic; }},
      {{"--display", "srgb", "--scale", "200"},
       [](Resolve& r) {
         r.display = Display::srgb;
         r.scale = 200;
       }},
      {{"--display", "gamma", "--gamma", "1.8"},
       [](Resolve& r) {
         r.display = Display::gamma;
         r.gamma = 1.8;
       }},
      {{"--display", "linear", "--low", "0.1", "--high", "0.9"},
       [](Resolve& r) {
         r.display = Display::linear;
         r.low = 0.1;
         r.high = 0.9;
       }},
      {{"--rounding", "nearest", "--display", "linear"},
       [](Resolve& r) {
         r.rounding = DrawingLightFrame::Rounding::nearest;
         r.display = Display::linear;
       }},
      {{"--rounding", "down", "--display", "linear"},
       [](Resolve& r) {
         r.rounding = DrawingLightFrame::Rounding::down;
         r.display = Display::linear;
       }},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {MERGE_PATH, film, "--out", picture};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ChildResult run = runChild(args);
    // All cases write the same picture path, so going on after a failed run could compare an
    // earlier case's picture. args[1], the first option's value, names the case.
    ASSERT_EQ(run.exitStatus, 0) << c.args[1] << ": " << run.err;
    // Starts from the library's defaults each time, so options a case leaves out must default
    // alike in the program and the library.
    Resolve look;
    c.set(look);
    EXPECT_EQ(DrawingFrame::read(picture).pixelBuffer, light.resolve(look).pixelBuffer)
        << c.args[1];
  }
}

TEST(Merge, EndsWithTwoSayingWhy) {
  TempDir dir;
  const std::string a = dir / "a.npy", small = dir / "small.npy", picture = dir / "out.png";
  // Frames without samples will do, as these cases depend on the films' sizes and not on their
  // light.
  ASSERT_TRUE(DrawingLightFrame(4, 3).saveFilm(a));
  ASSERT_TRUE(DrawingLightFrame(3, 3).saveFilm(small));
  // The six magic bytes and the major version, without the minor version that the format puts
  // next. The temporary stream closes at the end of the statement, so the bytes are in the file
  // before any child runs.
  std::ofstream(dir / "broken.npy", std::ios::binary) << "\x93NUMPY\x01";
  const std::string usage =
      "usage: merge FILM... [--out PICTURE] [--film MERGED.npy] [--exposure X]\n"
      "             [--tone clamp|reinhard|filmic] [--display srgb|gamma|linear]\n"
      "             [--gamma G] [--scale S] [--low L] [--high H] [--rounding nearest|down]\n";
  // Command lines that cannot be understood get the bare usage text; a gamma of 0 parses as a
  // number and is refused later, in a message naming the picture.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, usage},
      {{a}, usage},
      {{"--out", picture}, usage},
      {{a, "--out"}, usage},
      {{a, "--out", picture, "--tone", "bright"}, usage},
      {{a, "--out", picture, "--display", "bright"}, usage},
      {{a, "--out", picture, "--rounding", "up"}, usage},
      {{a, "--out", picture, "--gamma", "two"}, usage},
      {{a, "--out", picture, "--gamma", "inf"}, usage},
      {{a, "--out", picture, "--loud", "1"}, usage},
      {{a, small, "--out", picture},
       "merge: " + small + ": a film of 3 x 3, where " + a + " is 4 x 3\n"},
      {{a, dir / "missing.npy", "--out", picture},
       "merge: " + std::string(dir / "missing.npy") + ": No such file or directory\n"},
      {{a, dir / "broken.npy", "--out", picture},
       "merge: " + std::string(dir / "broken.npy") +
           ": a .npy header that ends before its version\n"},
      {{a, "--out", picture, "--display", "gamma", "--gamma", "0"},
       "merge: " + picture + ": a display gamma must be a number above 0, not 0\n"},
      {{a, "--out", dir / "out.gif"},
       "merge: " + std::string(dir / "out.gif") +
           ": files ending \".gif\" are not written (.pfm, .hdr, .ppm, .png, .bmp, .jpg and .jpeg "
           "are)\n"},
      {{a, "--film", dir / "no" / "such.npy"},
       "merge: " + std::string(dir / "no" / "such.npy") +
           ": could not be created: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {MERGE_PATH};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ChildResult run = runChild(args);
    // These checks do not stop the loop, so one wrong message leaves the later cases still tested;
    // the expected text identifies the case.
    EXPECT_EQ(run.exitStatus, 2) << c.err;
    EXPECT_EQ(run.out, "") << c.err;
    EXPECT_EQ(run.err, c.err);
  }
}

}  // namespace
