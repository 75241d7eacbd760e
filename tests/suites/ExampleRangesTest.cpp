// The examples as a farm's work unit, run as child processes: a frame range writes the frames a
// whole run would have, numbered as in it; pass ranges write films that merge into the whole
// run's; a render killed after a checkpoint resumes to the uninterrupted picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "DrawingFrame.h"
#include "DrawingLightFrame.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "renderer/RasterScene.h"

namespace {

namespace fs = std::filesystem;

ChildResult runExample(const std::string& example, std::vector<std::string> args) {
  args.insert(args.begin(), std::string(EXAMPLES_DIR) + "/" + example);
  ChildOptions options;
  options.environment = {{"SDL_VIDEODRIVER", kHeadlessVideoDriver}};
  return runChild(args, options);
}

std::string frameName(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06d.png", number);
  return name;
}

// Frames 4 to 6 of the turning raster scene, alone, are frames 4 to 6 of a run from frame 1; and
// every example takes a range.
TEST(ExampleRanges, AFrameRangeWritesTheWholeRunsFramesNumberedAsInIt) {
  TempDir dir;
  const ChildResult whole = runExample(
      "raster", {"--frames", "6", "--save", dir / "last.png", "--record", dir / "whole"});
  ASSERT_EQ(whole.exitStatus, 0) << whole.err;
  const ChildResult part = runExample("raster", {"--frame-range", "4-6", "--record", dir / "part"});
  ASSERT_EQ(part.exitStatus, 0) << part.err;
  EXPECT_EQ(part.out, "");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path() / "part")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{frameName(4), frameName(5), frameName(6)}));
  for (int n = 4; n <= 6; ++n) {
    EXPECT_EQ(readFile(dir.path() / "part" / frameName(n)),
              readFile(dir.path() / "whole" / frameName(n)))
        << n;
  }
  EXPECT_NE(readFile(dir.path() / "part" / frameName(4)),
            readFile(dir.path() / "part" / frameName(5)));
  // Frame 4 is the scene turned by 3 frames' steps (0.01 each), as frame 1 is the scene unturned.
  DrawingFrame fourth(scene::kWidth, scene::kHeight);
  drawRasterScene(fourth, 0.03f);
  EXPECT_EQ(DrawingFrame::read(dir.path() / "part" / frameName(4)).pixelBuffer, fourth.pixelBuffer);
  for (const std::string example : {"gradient", "triangles", "model"}) {
    const ChildResult run =
        runExample(example, {"--frame-range", "7-7", "--record", dir / example});
    EXPECT_EQ(run.exitStatus, 0) << example << run.err;
    EXPECT_TRUE(fs::exists(dir.path() / example / frameName(7))) << example;
  }
}

// Passes 1-3 and 4-5 of the progressive tracer and of the tiled one, as films merged by the merge
// command, are the film and the picture of passes 1-5 in one run. (Exact here, not only within
// the rounding the guide states: the tracer's samples are floats, whose few sums a pixel a double
// holds exactly.)
TEST(ExampleRanges, FilmsOfPassRangesMergeIntoTheWholeRun) {
  TempDir dir;
  for (const std::string example : {"raytrace", "tiles"}) {
    SCOPED_TRACE(example);
    const std::string all = dir / (example + "-all.npy"), a = dir / (example + "-a.npy"),
                      b = dir / (example + "-b.npy"), merged = dir / (example + "-merged.png");
    const ChildResult whole = runExample(
        example, {"--passes", "1-5", "--film", all, "--save", dir / (example + "-all.png")});
    ASSERT_EQ(whole.exitStatus, 0) << whole.err;
    EXPECT_EQ(whole.out,
              "saved " + all + "\nsaved " + std::string(dir / (example + "-all.png")) + "\n");
    ASSERT_EQ(runExample(example, {"--passes", "1-3", "--film", a}).exitStatus, 0);
    const ChildResult second = runExample(example, {"--passes", "4-5", "--film", b});
    ASSERT_EQ(second.exitStatus, 0) << second.err;
    EXPECT_EQ(second.out, "saved " + b + "\n");
    const ChildResult merge =
        runChild({MERGE_PATH, a, b, "--out", merged, "--film", dir / (example + "-merged.npy")});
    ASSERT_EQ(merge.exitStatus, 0) << merge.err;
    EXPECT_EQ(readFile(dir / (example + "-merged.npy")), readFile(all));
    EXPECT_EQ(DrawingFrame::read(merged).pixelBuffer,
              DrawingFrame::read(dir / (example + "-all.png")).pixelBuffer);
    EXPECT_EQ(DrawingLightFrame::readFilm(a).samples(100, 100), 3u);
  }
}

// Killed at once after a checkpoint (its own sign, read from its output as it comes), a render
// resumed from its film ends with the film and the picture of the run that was never killed.
TEST(ExampleRanges, AKilledRenderResumesToTheUninterruptedPicture) {
  SKIP_WITHOUT_LINUX_TOOLS();
  TempDir dir;
  const std::string film = dir / "run.npy", picture = dir / "run.png";
  const std::vector<std::string> render = {
      "--passes", "1-30", "--film", film, "--checkpoint", "3", "--save", picture, "--resume"};
  const ChildResult uninterrupted = runExample(
      "raytrace", {"--passes", "1-30", "--film", dir / "once.npy", "--save", dir / "once.png"});
  ASSERT_EQ(uninterrupted.exitStatus, 0) << uninterrupted.err;

  // The render as a coprocess: its first line read as it comes, then it is killed at once.
  const std::string script =
      "coproc { exec \"$@\"; }; exec 5<&\"${COPROC[0]}\"; p=$COPROC_PID; "
      "IFS= read -r line <&5; kill -KILL $p; wait $p 2>/dev/null; s=$?; "
      "printf '%s\\n' \"$line\"; exit $s";
  std::vector<std::string> killed = {"bash", "-c", script, "bash",
                                     std::string(EXAMPLES_DIR) + "/raytrace"};
  killed.insert(killed.end(), render.begin(), render.end());
  ChildOptions options;
  options.environment = {{"SDL_VIDEODRIVER", kHeadlessVideoDriver}};
  const ChildResult first = runChild(killed, options);
  EXPECT_EQ(first.exitStatus, 128 + 9) << "not running when killed: " << first.out << first.err;
  EXPECT_EQ(first.out, "checkpoint " + film + " at 3 passes\n");
  ASSERT_TRUE(fs::exists(film));
  const uint32_t saved = DrawingLightFrame::readFilm(film).samples(0, 0);
  EXPECT_TRUE(saved > 0 && saved < 30 && saved % 3 == 0) << saved;

  const ChildResult resumed = runExample("raytrace", render);
  ASSERT_EQ(resumed.exitStatus, 0) << resumed.err;
  EXPECT_EQ(resumed.out.substr(0, resumed.out.find('\n') + 1),
            "resumed " + film + " at " + std::to_string(saved) + " passes\n");
  EXPECT_EQ(readFile(film), readFile(dir / "once.npy"));
  EXPECT_EQ(readFile(picture), readFile(dir / "once.png"));
  EXPECT_FALSE(fs::exists(film + ".part"));
  // A film of another render is refused, saying why.
  ASSERT_TRUE(DrawingLightFrame(4, 4).saveFilm(dir / "other.npy"));
  const ChildResult other =
      runExample("raytrace", {"--passes", "1-2", "--film", dir / "other.npy", "--resume"});
  EXPECT_EQ(other.exitStatus, 1);
  EXPECT_EQ(other.err, "cannot resume from " + std::string(dir / "other.npy") +
                           ": not a film of whole passes of this picture within the range\n");
}

TEST(ExampleRanges, BadRangesPrintUsageAndExitWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {"--passes", "0-3", "--film", "a.npy"},
      {"--passes", "3-2", "--film", "a.npy"},
      {"--passes", "1-", "--film", "a.npy"},
      {"--passes", "x", "--film", "a.npy"},
      {"--passes", "1-3"},
      {"--film", "a.png", "--frames", "2"},
      {"--checkpoint", "2", "--frames", "2", "--save", "a.png"},
      {"--resume", "--frames", "2", "--save", "a.png"},
      {"--checkpoint", "0", "--film", "a.npy", "--frames", "2"},
      {"--frame-range", "2-4"},
      {"--frame-range", "1-2", "--passes", "1-2", "--film", "a.npy", "--record", "d"}};
  for (const std::string example : {"raytrace", "tiles"}) {
    for (const auto& args : cases) {
      SCOPED_TRACE(example + " " + args[0] + " " + args[1]);
      const ChildResult result = runExample(example, args);
      EXPECT_EQ(result.exitStatus, 2);
      EXPECT_EQ(result.out, "");
      EXPECT_NE(result.err.find("usage: "), std::string::npos) << result.err;
    }
  }
  const ChildResult light = runExample("raster", {"--passes", "1-2", "--film", "a.npy"});
  EXPECT_EQ(light.exitStatus, 2);
  const ChildResult tiles =
      runExample("tiles", {"--passes", "1-2", "--film", "a.npy", "--checkpoint", "1"});
  EXPECT_EQ(tiles.exitStatus, 2);
  EXPECT_NE(tiles.err.find("--checkpoint and --resume are the raytrace example's"),
            std::string::npos);
}

}  // namespace
