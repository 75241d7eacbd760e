// Each example run headless with --frames and --save: its saved frame shows that it drew.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "ChildProcess.h"
#include "DrawingFrame.h"
#include "DrawingFrameComparison.h"
#include "DrawingLightFrame.h"
#include "Golden.h"
#include "TempDir.h"
#include "TestFiles.h"

namespace {

namespace fs = std::filesystem;

class Examples : public ::testing::Test {
 protected:
  // Runs the example for `frames` frames, saving to `file` in the test's directory.
  Image run(const std::string& example, int frames, const std::string& file = "frame.ppm") {
    const ChildResult result =
        runExample(example, {"--frames", std::to_string(frames), "--save", (dir / file).string()});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "saved " + (dir / file).string() + "\n");
    return parsePpm(readFile(dir / file));
  }

  static ChildResult runExample(const std::string& example, std::vector<std::string> args) {
    args.insert(args.begin(), std::string(EXAMPLES_DIR) + "/" + example);
    ChildOptions options;
    options.environment = {{"SDL_VIDEODRIVER", kHeadlessVideoDriver}};
    return runChild(args, options);
  }

  TempDir dir;
};

TEST_F(Examples, GradientCornersHoldTheirColours) {
  const Image image = run("gradient", 3);
  ASSERT_EQ(image.width, 320u);
  EXPECT_EQ(image.at(0, 0), 0xFF0000u);
  EXPECT_EQ(image.at(319, 0), 0xFFFF00u);
  EXPECT_EQ(image.at(0, 239), 0x0000FFu);
  EXPECT_EQ(image.at(319, 239), 0x00FF00u);
}

// --scale changes the window, never the frame: the saved picture is the same at any scale.
TEST_F(Examples, ScaleChangesTheWindowNotTheFrame) {
  const Image plain = run("gradient", 2, "plain.ppm");
  for (const std::string scale : {"3", "0"}) {
    const std::string path = (dir / ("scaled" + scale + ".ppm")).string();
    const ChildResult result =
        runExample("gradient", {"--scale", scale, "--frames", "2", "--save", path, "--no-overlay"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(parsePpm(readFile(path)).pixels, plain.pixels) << "--scale " << scale;
  }
}

TEST_F(Examples, TrianglesAreFilledInsideAndNearerOnesWin) {
  const Image image = run("triangles", 2);
  ASSERT_EQ(image.width, 320u);
  EXPECT_EQ(image.at(300, 20), 0x000000u) << "background";
  EXPECT_EQ(image.at(40, 170), 0xE03030u) << "red triangle, nearer at the left";
  EXPECT_EQ(image.at(130, 190), 0x30C050u) << "green triangle, nearer at the right";
  EXPECT_EQ(image.at(10, 10), 0xFFFFFFu) << "where the lines start";
  const uint32_t texel = image.at(247, 165);
  EXPECT_TRUE(texel == 0xFFE0A0u || (texel & 0xFF00FFu) == 0x000080u) << std::hex << texel;
}

// The traced picture is anti-aliased, so a pixel on an object's outline mixes the object with
// the background: a pixel counts as covered when it is nearer the object than the background,
// and only outline pixels may disagree.
TEST_F(Examples, RasterAndRayTracedFramesCoverTheSamePixels) {
  const Image raster = run("raster", 1, "raster.ppm");
  const Image traced = run("raytrace", 16, "raytrace.ppm");
  ASSERT_EQ(raster.pixels.size(), 320u * 240u);
  ASSERT_EQ(traced.pixels.size(), raster.pixels.size());
  const uint32_t background = 0x101828;
  const auto farFromBackground = [](uint32_t pixel) {
    int distance = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      distance = std::max(distance,
                          std::abs(int(pixel >> shift & 0xFF) - int(background >> shift & 0xFF)));
    }
    return distance > 10;
  };
  size_t covered = 0, disagreeing = 0;
  for (size_t i = 0; i < raster.pixels.size(); ++i) {
    const bool inRaster = raster.pixels[i] != background;
    covered += inRaster;
    disagreeing += inRaster != farFromBackground(traced.pixels[i]);
  }
  EXPECT_GT(covered, raster.pixels.size() / 5);
  EXPECT_LE(disagreeing, covered / 50) << "of " << covered << " covered pixels";
}

// The progressive tracer at 16 samples a pixel (soft shadows, smooth edges) against the picture
// kept in tests/golden. Samples depend on the pixel and the pass alone, so the picture is the
// same on any number of threads; the tolerance covers another compiler's rounding.
TEST_F(Examples, RayTracedPictureMatchesTheGoldenOne) {
  const ChildResult result =
      runExample("raytrace", {"--frames", "16", "--save", (dir / "converged.png").string()});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const DrawingFrame traced = DrawingFrame::read((dir / "converged.png").string());
  expectGolden(traced, "raytrace.png", 12, 20);
}

// The tiled tracer on every core: each recorded frame shows whole tiles only (every 32 × 32 tile,
// 32 × 16 on the last row, either black or as it ends), tiles never disappear once shown, and the
// last frame is the progressive tracer's picture at 16 samples a pixel, exactly, whatever the
// thread count.
TEST_F(Examples, TiledTracerShowsWholeTilesAndEndsOnTheProgressivePicture) {
  const Image progressive = run("raytrace", 16, "progressive.ppm");
#ifdef _WIN32
  const std::vector<const char*> pinnings = {""};  // no taskset to pin it with
#else
  const std::vector<const char*> pinnings = {"", "0"};
#endif
  for (const char* cores : pinnings) {
    SCOPED_TRACE(*cores ? "on one core" : "on every core");
    const fs::path frames = dir / (std::string("frames") + cores);
    std::vector<std::string> command = {std::string(EXAMPLES_DIR) + "/tiles",
                                        "--frames",
                                        "1",
                                        "--save",
                                        (dir / "tiles.ppm").string(),
                                        "--record",
                                        frames.string()};
    if (*cores) command.insert(command.begin(), {"taskset", "-c", cores});
    const ChildResult result = runChild(command, {{{"SDL_VIDEODRIVER", kHeadlessVideoDriver}}});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(parsePpm(readFile(dir / "tiles.ppm")).pixels, progressive.pixels);

    std::vector<fs::path> recorded;
    for (const auto& entry : fs::directory_iterator(frames)) recorded.push_back(entry.path());
    std::sort(recorded.begin(), recorded.end());
    ASSERT_FALSE(recorded.empty());
    std::vector<bool> shownBefore(10 * 8, false);
    for (const fs::path& path : recorded) {
      const DrawingFrame frame = DrawingFrame::read(path.string());
      ASSERT_EQ(frame.pixelBuffer.size(), progressive.pixels.size());
      for (size_t tile = 0; tile < shownBefore.size(); ++tile) {
        size_t finished = 0, black = 0;
        const size_t top = tile / 10 * 32, bottom = std::min<size_t>(top + 32, 240);
        const size_t area = 32 * (bottom - top);
        for (size_t y = top; y < bottom; ++y) {
          for (size_t x = tile % 10 * 32; x < tile % 10 * 32 + 32; ++x) {
            const uint32_t pixel = frame.pixelBuffer[y * 320 + x];
            finished += (pixel & 0xFFFFFF) == progressive.pixels[y * 320 + x];
            black += pixel == 0xFF000000u || pixel == 0;
          }
        }
        EXPECT_TRUE(finished == area || (black == area && !shownBefore[tile]))
            << path.filename() << ", tile " << tile << ": " << finished << " finished, " << black
            << " black pixels";
        shownBefore[tile] = finished == area;
      }
    }
    EXPECT_EQ(std::count(shownBefore.begin(), shownBefore.end(), true), 80) << "the last frame";
  }
}

// --save FILE.pfm or FILE.hdr keeps the tracer's linear light: resolved, the PFM gives exactly
// the picture the same passes save as PNG, and the HDR within its precision (a pixel's channels
// share an exponent with 8-bit mantissas: half a step, 1/512 of the brightest channel, moves a
// dark channel beside a bright one by up to 7 sRGB codes).
TEST_F(Examples, RayTracerSavesItsLinearLight) {
  std::vector<DrawingFrame> pictures;
  for (const std::string name : {"light.png", "light.pfm", "light.hdr"}) {
    const std::string path = (dir / name).string();
    const ChildResult result = runExample("raytrace", {"--frames", "3", "--save", path});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "saved " + path + "\n");
    pictures.push_back(name == "light.png" ? DrawingFrame::read(path)
                                           : DrawingLightFrame::read(path).resolve());
  }
  EXPECT_EQ(pictures[1].pixelBuffer, pictures[0].pixelBuffer);
  const DrawingFrameComparison hdr = DrawingFrameComparison::compare(pictures[0], pictures[2], 7);
  EXPECT_TRUE(hdr.matches) << hdr.summary();
  // An example without light refuses .hdr.
  EXPECT_EQ(
      runExample("gradient", {"--frames", "1", "--save", (dir / "g.hdr").string()}).exitStatus, 2);
}

// The front face of each cube, seen head-on at the first frame, is two triangles sharing a
// diagonal (and edges with the cube's other faces). Its shading is smooth, so inside it every
// pixel is within a step or two of its neighbours: a crack between the triangles (showing what
// lies behind) or a seam between them would stand out.
TEST_F(Examples, CubeFacesSeenHeadOnHaveNoCracksOrSeams) {
  struct Face {
    const char* name;
    size_t left, top, right, bottom;  // the projected face, shrunk by a pixel or two
  };
  const Face faces[] = {
      {"red", 47, 147, 120, 219}, {"green", 211, 178, 263, 230}, {"blue", 157, 168, 181, 192}};
  const auto channelStep = [](uint32_t a, uint32_t b) {
    int largest = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      largest = std::max(largest, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
    }
    return largest;
  };
  // The traced picture after 16 samples a pixel still has a little noise (neighbours up to 12
  // levels apart when written); a crack shows what lies behind, a hundred levels away.
  for (const auto& [example, frames, tolerance] :
       {std::tuple{"raster", 1, 3}, std::tuple{"raytrace", 16, 24}}) {
    const Image image = run(example, frames, std::string(example) + ".ppm");
    ASSERT_EQ(image.pixels.size(), 320u * 240u);
    for (const Face& face : faces) {
      size_t odd = 0;
      for (size_t y = face.top; y <= face.bottom; ++y) {
        for (size_t x = face.left; x <= face.right; ++x) {
          const uint32_t pixel = image.at(x, y);
          if (channelStep(pixel, image.at(x - 1, y)) > tolerance ||
              channelStep(pixel, image.at(x + 1, y)) > tolerance ||
              channelStep(pixel, image.at(x, y - 1)) > tolerance ||
              channelStep(pixel, image.at(x, y + 1)) > tolerance) {
            ++odd;
          }
        }
      }
      EXPECT_EQ(odd, 0u) << example << ", " << face.name << " cube";
    }
  }
}

// The model example shows the built-in Cornell box with its walls where they belong: red on the
// left, green on the right, the white back wall in the middle; and a model from a file with each
// of its materials' colours.
TEST_F(Examples, ModelShowsTheCornellBoxAndModelsFromFiles) {
  const Image box = run("model", 2, "box.ppm");
  ASSERT_EQ(box.width, 320u);
  const auto hue = [](uint32_t pixel) {
    const int r = int(pixel >> 16), g = int(pixel >> 8 & 0xFF), b = int(pixel & 0xFF);
    return r > 2 * g && r > 2 * b ? 'r' : g > 2 * r && g > 2 * b ? 'g' : 'n';
  };
  EXPECT_EQ(hue(box.at(60, 120)), 'r') << std::hex << box.at(60, 120);
  EXPECT_EQ(hue(box.at(260, 120)), 'g') << std::hex << box.at(260, 120);
  const uint32_t back = box.at(160, 70);
  EXPECT_TRUE(hue(back) == 'n' && (back & 0xFF) > 0x60) << std::hex << back;

  std::ofstream(dir / "two.mtl") << "newmtl blue\nKd 0 0 1\nnewmtl yellow\nKd 1 1 0\n";
  std::ofstream(dir / "two.obj") << "mtllib two.mtl\nv -2 0 0\nv 0 0 0\nv 0 2 0\nv -2 2 0\n"
                                    "v 2 0 0\nv 2 2 0\nusemtl blue\nf 1 2 3 4\n"
                                    "usemtl yellow\nf 2 5 6 3\n";
  const ChildResult result = runExample(
      "model", {"--frames", "1", "--save", (dir / "two.ppm").string(), (dir / "two.obj").string()});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const Image two = parsePpm(readFile(dir / "two.ppm"));
  size_t blue = 0, yellow = 0;
  for (const uint32_t pixel : two.pixels) {
    const int r = int(pixel >> 16), g = int(pixel >> 8 & 0xFF), b = int(pixel & 0xFF);
    blue += b > 40 && r == 0 && g == 0;
    yellow += r > 40 && r == g && b == 0;
  }
  EXPECT_GT(blue, 1000u);
  EXPECT_GT(yellow, 1000u);
}

// A model from a file is seen from the front (OBJ models face +z), from the right and above, and
// lit from the camera's side: a white square facing +z in front of a smaller red one facing -z
// shows white and bright, not red and not in the dark. What the loader assumed goes to standard
// error.
TEST_F(Examples, ModelShowsAFileFromTheFrontInTheLight) {
  std::ofstream(dir / "front.obj") << "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n"
                                      "v -0.3 -0.3 -0.3\nv 0.3 -0.3 -0.3\nv 0.3 0.3 -0.3\n"
                                      "v -0.3 0.3 -0.3\n"
                                      "mtllib front.mtl\nusemtl white\nf 1 2 3 4\n"
                                      "usemtl red\nf 8 7 6 5\n";
  std::ofstream(dir / "front.mtl") << "newmtl red\nKd 1 0 0\n";  // "white" is left undefined
  const ChildResult result = runExample(
      "model", {(dir / "front.obj").string(), "--frames", "1", "--save", (dir / "m.ppm").string()});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err, "warning: " + (dir / "front.obj").string() +
                            ":10: the material 'white' is not defined\n");
  const Image image = parsePpm(readFile(dir / "m.ppm"));
  size_t shown = 0, red = 0;
  double brightness = 0;
  for (const uint32_t pixel : image.pixels) {
    const uint32_t r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
    if (r + g + b == 0) continue;  // the background
    ++shown;
    if (r > 2 * g + 10) ++red;
    brightness += (r + g + b) / 3.0;
  }
  ASSERT_GT(shown, 1000u);
  EXPECT_EQ(red, 0u) << "seen from behind";
  // Unlit (the ambient light alone) would be 64; seen at an angle, the lit square is about 160.
  EXPECT_GT(brightness / static_cast<double>(shown), 120.0) << "not lit from the camera's side";
}

TEST_F(Examples, ModelEndsWithTheLoadersMessageOnABrokenFile) {
  std::ofstream(dir / "broken.obj") << "v 0 0 0\nv 1 0 0\nf 1 2 3\n";
  const ChildResult result = runExample("model", {(dir / "broken.obj").string()});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            (dir / "broken.obj").string() + ":3: the face refers to vertex 3, but 2 are defined\n");
}

// Pixels of a saved picture that are not the background, and whether any of them touches the
// frame's edge (a model cut off by it).
struct Coverage {
  size_t lit = 0;
  bool touchesEdge = false;
};
Coverage coverageOf(const DrawingFrame& picture) {
  Coverage coverage;
  for (size_t y = 0; y < picture.height; ++y) {
    for (size_t x = 0; x < picture.width; ++x) {
      if ((picture.getPixelColour(x, y) & 0xFFFFFF) == 0) continue;
      ++coverage.lit;
      coverage.touchesEdge = coverage.touchesEdge || x == 0 || y == 0 || x + 1 == picture.width ||
                             y + 1 == picture.height;
    }
  }
  return coverage;
}

// Every OBJ file of assimp's test models, nobody here wrote, at whatever size and orientation it
// comes (a sliver 0.008 units long, flat rings, point clouds, a z-up house): either the picture
// shows it, lit and whole inside the frame, or the program says why not with a non-zero status.
TEST_F(Examples, ModelShowsEveryTestModelFramedOrSaysWhyNot) {
  const fs::path folder = "/usr/share/assimp/models/OBJ";
  if (!fs::exists(folder)) GTEST_SKIP() << "assimp-testmodels is not installed";
  size_t shown = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".obj") continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const fs::path saved = dir / (entry.path().stem().string() + ".png");
    const ChildResult result =
        runExample("model", {"--frames", "1", "--save", saved.string(), entry.path().string()});
    if (result.exitStatus != 0) {
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_NE(result.err.find(entry.path().string()), std::string::npos) << result.err;
      EXPECT_FALSE(fs::exists(saved));
      continue;
    }
    const Coverage coverage = coverageOf(DrawingFrame::read(saved.string()));
    EXPECT_GE(coverage.lit, 20u);
    EXPECT_FALSE(coverage.touchesEdge);
    ++shown;
  }
  EXPECT_GE(shown, 20u);
  // Lines are drawn as lines and points as points; a file of vertices alone shows them as
  // points and says so.
  for (const auto& [name, least] :
       {std::pair{"testline.obj", 300u}, std::pair{"testpoints.obj", 72u},
        std::pair{"point_cloud.obj", 27u}}) {
    const fs::path saved = dir / (std::string(name) + ".png");
    const ChildResult result =
        runExample("model", {"--frames", "1", "--save", saved.string(), (folder / name).string()});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_GE(coverageOf(DrawingFrame::read(saved.string())).lit, least) << name;
    EXPECT_EQ(result.err.find("vertices are drawn as points") != std::string::npos,
              std::string(name) == "point_cloud.obj")
        << result.err;
  }
  // A line file is its lines: far more pixels than its eight vertices as points.
  EXPECT_GT(coverageOf(DrawingFrame::read((dir / "testline.obj.png").string())).lit,
            4 * coverageOf(DrawingFrame::read((dir / "testpoints.obj.png").string())).lit);
  // A cube whose file colours its vertices: the colours blend across its faces (red, green and
  // blue corners show, as in the file).
  const ChildResult cube =
      runExample("model", {"--frames", "1", "--save", (dir / "cube.png").string(),
                           (folder / "cube_with_vertexcolors.obj").string()});
  ASSERT_EQ(cube.exitStatus, 0) << cube.err;
  size_t reddish = 0, greenish = 0, bluish = 0;
  for (const uint32_t pixel : DrawingFrame::read((dir / "cube.png").string()).pixelBuffer) {
    const int r = int(pixel >> 16 & 0xFF), g = int(pixel >> 8 & 0xFF), b = int(pixel & 0xFF);
    reddish += r > 2 * g + 20 && r > b + 20;
    greenish += g > 2 * r + 20 && g > b + 20;
    bluish += b > 2 * r + 20 && b > 2 * g + 20;
  }
  EXPECT_GT(reddish, 200u);
  EXPECT_GT(greenish, 200u);
  EXPECT_GT(bluish, 200u);
  // A z-up house on its lawn, with --up z, against its picture: walls standing, lawn below.
  const ChildResult house =
      runExample("model", {"--frames", "1", "--save", (dir / "house.png").string(), "--up", "z",
                           (folder / "regr01.obj").string()});
  ASSERT_EQ(house.exitStatus, 0) << house.err;
  expectGolden(DrawingFrame::read((dir / "house.png").string()), "model-regr01-up-z.png", 12, 200);
}

// A file with no vertices has nothing to draw: the program says so and ends with status 1 rather
// than saving a black picture.
TEST_F(Examples, ModelSaysSoWhenAFileHasNothingToDraw) {
  std::ofstream(dir / "empty.obj") << "# nothing here\nmtllib none.mtl\n";
  const std::string path = (dir / "empty.obj").string();
  const ChildResult result =
      runExample("model", {"--frames", "1", "--save", (dir / "m.png").string(), path});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find(path + ": nothing to draw: the file has no vertices\n"),
            std::string::npos)
      << result.err;
  EXPECT_FALSE(fs::exists(dir / "m.png"));
}

// Every frame, numbered from 1: three, and sixty drawn faster than they are encoded, so that
// frames are still queued when the recording finishes (they must be written too).
TEST_F(Examples, RecordWritesEveryFrameAsANumberedPng) {
  for (const int frames : {3, 60}) {
    SCOPED_TRACE(frames);
    const fs::path folder = dir / ("frames-" + std::to_string(frames));
    const ChildResult result =
        runExample("gradient", {"--frames", std::to_string(frames), "--save",
                                (dir / "last.png").string(), "--record", folder.string()});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    std::vector<std::string> names, expected;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    for (int n = 1; n <= frames; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "frame-%06d.png", n);
      expected.emplace_back(name);
    }
    EXPECT_EQ(names, expected);
    EXPECT_EQ(readFile(folder / expected.back()), readFile(dir / "last.png"));
  }
}

// Recording happens on a worker thread; a process that ends through the window's quit path (here
// SIGTERM, which SDL turns into its quit event) still leaves every frame it drew complete on disk,
// numbered without a gap. The test waits for the program's own sign (its third frame on disk)
// before asking it to quit.
TEST_F(Examples, RecordingKeepsEveryFrameWhenTheWindowQuits) {
  SKIP_WITHOUT_LINUX_TOOLS();
  const std::string frames = (dir / "frames").string();
  const std::string script =
      "\"$0\" --record \"$1\" & pid=$!; "
      "until [ -e \"$1/frame-000003.png\" ] || ! kill -0 $pid 2>/dev/null; do sleep 0.05; done; "
      "kill -TERM $pid; wait $pid";
  const ChildResult result =
      runChild({"sh", "-c", script, std::string(EXAMPLES_DIR) + "/gradient", frames},
               {{{"SDL_VIDEODRIVER", kHeadlessVideoDriver}}});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, "Exiting\n");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(frames)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  ASSERT_GE(names.size(), 3u);
  for (size_t i = 0; i < names.size(); ++i) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "frame-%06zu.png", i + 1);
    EXPECT_EQ(names[i], expected);
    const DrawingFrame frame = DrawingFrame::read((dir / "frames" / names[i]).string());
    EXPECT_EQ(frame.width, 320u);
    EXPECT_EQ(frame.height, 240u);
  }
}

// --record FILE.gif and FILE.mp4: the frames as independent decoders read them (ffprobe's
// count) and the last GIF frame as saved, within the quantiser's error. The progressive ray
// tracer changes every frame; a still one (triangles) makes a GIF of one frame held as long.
TEST_F(Examples, RecordIntoAGifOrAVideo) {
  SKIP_WITHOUT_LINUX_TOOLS();
  const std::string saved = (dir / "last.png").string();
  for (const std::string name : {"out.gif", "out.mp4"}) {
    SCOPED_TRACE(name);
    const std::string path = (dir / name).string();
    const ChildResult result =
        runExample("raytrace", {"--frames", "5", "--save", saved, "--record", path});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const ChildResult probed =
        runChild({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                  "stream=codec_name,nb_read_frames", "-of", "compact=p=0:nk=1", path});
    ASSERT_EQ(probed.exitStatus, 0) << probed.err;
    EXPECT_EQ(probed.out, name == "out.gif" ? "gif|5\n" : "h264|5\n");
  }
  const ChildResult last =
      runChild({"ffmpeg", "-v", "error", "-i", (dir / "out.gif").string(), "-vf",
                "select=eq(n\\,4)", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  ASSERT_EQ(last.exitStatus, 0) << last.err;
  const DrawingFrame frame = DrawingFrame::read(saved);
  ASSERT_EQ(last.out.size(), frame.pixelBuffer.size() * 3);
  double error = 0;
  for (size_t i = 0; i < frame.pixelBuffer.size(); ++i) {
    for (int c = 0; c < 3; ++c) {
      error += std::abs(static_cast<int>(static_cast<uint8_t>(last.out[i * 3 + c])) -
                        static_cast<int>(frame.pixelBuffer[i] >> (16 - 8 * c) & 0xFF));
    }
  }
  EXPECT_LE(error / static_cast<double>(frame.pixelBuffer.size() * 3), 8.0) << "mean error";

  const ChildResult still = runExample(
      "triangles", {"--frames", "5", "--save", saved, "--record", (dir / "still.gif").string()});
  ASSERT_EQ(still.exitStatus, 0) << still.err;
  const ChildResult stillProbed = runChild(
      {"ffprobe", "-v", "error", "-count_frames", "-show_entries", "stream=nb_read_frames,duration",
       "-of", "compact=p=0:nk=1", (dir / "still.gif").string()});
  EXPECT_EQ(stillProbed.out, "0.100000|1\n") << "one frame, shown 5 × 2 cs";

  const ChildResult missing =
      runChild({std::string(EXAMPLES_DIR) + "/gradient", "--frames", "2", "--save", saved,
                "--record", (dir / "x.mp4").string()},
               {{{"SDL_VIDEODRIVER", kHeadlessVideoDriver}, {"PATH", "/nonexistent"}}});
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_EQ(missing.err, "cannot record " + (dir / "x.mp4").string() +
                             ": ffmpeg was not found on PATH: recording video needs it (on Debian "
                             "or Ubuntu: apt-get install ffmpeg)\n");
}

// Quit while recording a GIF (SIGTERM, which SDL turns into its quit event): the file is whole.
// The test waits for the program's own sign, a file that has grown past its first frames.
TEST_F(Examples, AGifRecordingIsWholeWhenTheWindowQuits) {
  SKIP_WITHOUT_LINUX_TOOLS();
  const std::string path = (dir / "quit.gif").string();
  const std::string script =
      "\"$0\" --record \"$1\" & pid=$!; end=$(($(date +%s) + 300)); "
      "until [ \"$(stat -c %s \"$1\" 2>/dev/null || echo 0)\" -gt 20000 ] || "
      "! kill -0 $pid 2>/dev/null || [ $(date +%s) -ge $end ]; do sleep 0.05; done; "
      "kill -TERM $pid; wait $pid";
  const ChildResult result =
      runChild({"sh", "-c", script, std::string(EXAMPLES_DIR) + "/raytrace", path},
               {{{"SDL_VIDEODRIVER", kHeadlessVideoDriver}}});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, "Exiting\n");
  const ChildResult probed =
      runChild({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                "stream=width,height,nb_read_frames", "-of", "compact=p=0:nk=1", path});
  ASSERT_EQ(probed.exitStatus, 0) << probed.err;
  EXPECT_EQ(probed.out.rfind("320|240|", 0), 0u) << probed.out;
  EXPECT_GE(std::stoi(probed.out.substr(8)), 2) << probed.out;
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.back(), ';') << "the GIF trailer ends the file";
}

// The same frame saved as BMP decodes (with netpbm's reader) to the pixels of its PPM.
TEST_F(Examples, SaveAsBmpToo) {
  SKIP_WITHOUT_LINUX_TOOLS();
  const Image ppm = run("gradient", 1, "frame.ppm");
  const ChildResult result =
      runExample("gradient", {"--frames", "1", "--save", (dir / "frame.bmp").string()});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const ChildResult decoded = runChild({"bmptopnm", (dir / "frame.bmp").string()});
  ASSERT_EQ(decoded.exitStatus, 0) << decoded.err;
  const Image bmp = parsePpm(decoded.out);
  EXPECT_EQ(bmp.width, 320u);
  EXPECT_EQ(bmp.pixels, ppm.pixels);
}

// Without --frames an example runs until the user quits; on the offscreen driver nobody can see
// it, so it says so once on standard error. It is killed here once it has said so.
TEST_F(Examples, RunningInvisiblySaysSo) {
  SKIP_WITHOUT_LINUX_TOOLS();
  // Killed once its message's line is complete (its own sign, read from its standard error as
  // it comes; a busy machine may take seconds to get there), then the rest of what it said is
  // read and everything passed on. The shell's own words go nowhere: it says "Killed" of the
  // coprocess whenever it happens to reap it, which is not always inside the wait.
  const std::string script =
      "exec 4>&1 6>&2 2>/dev/null; coproc { exec \"$0\" 2>&1 >&4 4>&- 6>&-; }; "
      "exec 5<&\"${COPROC[0]}\"; p=$COPROC_PID; IFS= read -r line <&5; kill -KILL $p; "
      "rest=$(cat <&5); wait $p; s=$?; printf '%s\\n%s' \"$line\" \"$rest\" >&6; exit $s";
  const ChildResult result =
      runChild({"bash", "-c", script, std::string(EXAMPLES_DIR) + "/gradient"},
               {{{"SDL_VIDEODRIVER", kHeadlessVideoDriver}}});
  EXPECT_EQ(result.exitStatus, 128 + 9) << "still running when killed";
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "no display: running invisibly on SDL's offscreen driver (try --frames N --save "
            "FILE.png, or run under xvfb-run)\n");
}

TEST_F(Examples, BadArgumentsPrintUsageAndExitWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {"--frames", "0", "--save", "a.ppm"},
      {"--frames", "x", "--save", "a.ppm"},
      {"--frames", "3", "--save", "a.gif"},
      {"--frames", "3"},
      {"--save", "a.ppm"},
      {"--bogus"},
      {"--frames"},
      {"--frames", "99999999999999999999", "--save", "a.ppm"},
      {"--scale", "x"},
      {"--scale", "-1"},
      {"--scale"},
      {"--no-overlay", "--frames"},
      {"--record"}};
  for (const std::string example :
       {"gradient", "triangles", "raster", "raytrace", "tiles", "model"}) {
    for (const auto& args : cases) {
      SCOPED_TRACE(example + " " + args[0] + (args.size() > 1 ? " " + args[1] : ""));
      const ChildResult result = runExample(example, args);
      EXPECT_EQ(result.exitStatus, 2);
      EXPECT_EQ(result.out, "");
      EXPECT_NE(result.err.find("usage: "), std::string::npos) << result.err;
    }
  }
}

}  // namespace
