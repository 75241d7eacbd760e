// The in-memory frame (the window's pixel interface, sampling), frame comparison and the
// imagediff program, and the colour helpers.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "Colour.h"
#include "CoutCapture.h"
#include "DrawingFrame.h"
#include "DrawingFrameComparison.h"
#include "DrawingTextureSampler.h"
#include "ImageTestSupport.h"
#include "TestFiles.h"

namespace {

// Checks that storage and bounds behave as the window's do: accesses outside print a line and
// change nothing, while impossible sizes throw at construction.
TEST(DrawingFrame, HasTheWindowsPixelInterfaceWithoutAWindow) {
  DrawingFrame frame(4, 3);
  EXPECT_EQ(frame.pixelBuffer, std::vector<uint32_t>(12, 0));
  frame.setPixelColour(3, 2, 0x12345678);
  EXPECT_EQ(frame.getPixelColour(3, 2), 0x12345678u);
  // Pixel (3, 2) of a frame 4 wide is index 2 × 4 + 3 = 11, the last of 12, so this pins down
  // row-by-row storage without padding.
  EXPECT_EQ(frame.pixelBuffer.back(), 0x12345678u);
  // The capture starts only now and holds std::cout until the test ends, so its text covers just
  // the accesses outside the frame.
  CoutCapture out;
  // One past the right edge. Checking only the index would let it through: 0 × 4 + 4 = 4 is a
  // valid element, the pixel at (0, 1).
  frame.setPixelColour(4, 0, 1);
  EXPECT_EQ(frame.getPixelColour(0, 3), 0xFFFFFFFFu);
  EXPECT_EQ(out.text(), "4,0 not on visible screen area\n0,3 not on visible screen area\n");
  EXPECT_EQ(out.flushes(), 2);
  frame.clearPixels();
  EXPECT_EQ(frame.pixelBuffer, std::vector<uint32_t>(12, 0));
  EXPECT_THROW(DrawingFrame(-1, 4), std::length_error);
  // 65536 × 32768 is 2^31 pixels, one more than a signed 32-bit int can count.
  EXPECT_THROW(DrawingFrame(65536, 32768), std::length_error);
  // A buffer handed in must hold exactly width × height pixels; 11 is one short of 4 × 3.
  EXPECT_THROW(DrawingFrame(4, 3, std::vector<uint32_t>(11)), std::length_error);
}

TEST(DrawingFrame, SamplesTheNearestPixelClampedToTheEdges) {
  DrawingFrame texture(4, 2);
  // Each pixel holds its own index, so a sampled value tells which pixel was read: value = y × 4 +
  // x.
  for (size_t i = 0; i < texture.pixelBuffer.size(); ++i) {
    texture.pixelBuffer[i] = static_cast<uint32_t>(i);
  }
  struct Case {
    float x, y;
    uint32_t pixel;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Positions are in pixels and round down: (1, 1) reads 1 × 4 + 1 = 5, while (0.999, 1.999) is
  // still column 0 of row 1, giving 4. Positions past an edge take the nearest edge pixel, so x =
  // 4 reads column 3, and NaN reads as 0.
  for (const Case c :
       {Case{0.5f, 0.5f, 0}, Case{3.99f, 0.2f, 3}, Case{1.0f, 1.0f, 5}, Case{0.999f, 1.999f, 4},
        Case{-7, -1, 0}, Case{100, 100, 7}, Case{4.0f, 0.0f, 3}, Case{nan, nan, 0}}) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    EXPECT_EQ(texture.sample(TexturePoint(c.x, c.y)), c.pixel);
  }
  // An empty frame has no edge pixel to clamp to, so sampling it gives the value that reading
  // outside a frame gives.
  EXPECT_EQ(DrawingFrame().sample(TexturePoint(0, 0)), 0xFFFFFFFFu);
}

TEST(FrameComparison, CountsDifferingPixelsWithinTheTolerance) {
  DrawingFrame expected(10, 10);
  for (uint32_t& pixel : expected.pixelBuffer) pixel = 0xFF808080;
  DrawingFrame actual = expected;
  actual.setPixelColour(3, 4, 0xFF808090);  // blue off by 16
  actual.setPixelColour(9, 9, 0xFF800080);  // green off by 128
  actual.setPixelColour(0, 0, 0x00808080);  // alpha only: not a difference
  struct Case {
    int tolerance;
    size_t maxDiffering;
    size_t differing;
    bool matches;
  };
  // A pixel counts as differing when a channel is off by more than the tolerance, so the blue
  // difference of 16 counts at 0 but not at 16. The frames match when the count is at most
  // maxDiffering: one pixel left at tolerance 16 fails with 0 allowed and passes with 1.
  for (const Case c : {Case{0, 0, 2, false}, Case{16, 0, 1, false}, Case{16, 1, 1, true},
                       Case{128, 0, 0, true}, Case{0, 2, 2, true}}) {
    SCOPED_TRACE(std::to_string(c.tolerance) + " " + std::to_string(c.maxDiffering));
    const DrawingFrameComparison result =
        DrawingFrameComparison::compare(expected, actual, c.tolerance, c.maxDiffering);
    EXPECT_TRUE(result.sameSize);
    EXPECT_EQ(result.differingPixels, c.differing);
    // The largest difference is measured regardless of the tolerance: it stays 128 even in the
    // case where no pixel counts as differing.
    EXPECT_EQ(result.largestDifference, 128);
    EXPECT_EQ(result.matches, c.matches);
  }
  const DrawingFrameComparison strict = DrawingFrameComparison::compare(expected, actual);
  // Were alpha compared, the first difference would be at (0, 0) instead.
  EXPECT_EQ(strict.firstX, 3u);
  EXPECT_EQ(strict.firstY, 4u);
  EXPECT_EQ(strict.summary(),
            "2 of 100 pixels differ (largest channel difference 128, first at 3,4)");

  // At tolerance 16 only (9, 9) is marked in opaque red; the blue difference of exactly 16 and the
  // alpha-only one are not.
  const DrawingFrame diff = DrawingFrameComparison::diffPicture(expected, actual, 16);
  EXPECT_EQ(diff.getPixelColour(9, 9), 0xFFFF0000u);
  EXPECT_NE(diff.getPixelColour(3, 4), 0xFFFF0000u);
  EXPECT_NE(diff.getPixelColour(0, 0), 0xFFFF0000u);

  // Comparing different sizes is an ordinary result with matches false, but a difference picture
  // needs equal sizes and throws.
  const DrawingFrameComparison sizes =
      DrawingFrameComparison::compare(expected, DrawingFrame(10, 9));
  EXPECT_FALSE(sizes.matches);
  EXPECT_EQ(sizes.summary(), "sizes differ: 10 x 10 and 10 x 9");
  EXPECT_THROW(DrawingFrameComparison::diffPicture(expected, DrawingFrame(10, 9)),
               std::invalid_argument);
}

// Runs the built imagediff program on files and checks its exit status and both output streams: 0
// for a match, 1 for a difference, 2 for bad usage or a file that cannot be read or written.
TEST_F(ImageFiles, ImagediffEndsWithZeroOneOrTwo) {
  DrawingFrame expected(8, 8);
  for (uint32_t& pixel : expected.pixelBuffer) pixel = 0xFF204060;
  DrawingFrame actual = expected;
  // Blue is off by 0x68 - 0x60 = 8, so a tolerance of 8 removes this pixel from the count.
  actual.setPixelColour(1, 2, 0xFF204068);
  // Red is off by most, 0xFF - 0x20 = 223, the largest difference the summaries quote. This pixel
  // remains at tolerance 8.
  actual.setPixelColour(5, 5, 0xFFFFFFFF);
  ASSERT_TRUE(expected.savePNG(dir / "expected.png"));
  // The second picture is a PPM, so the comparisons of a with b also cross file formats.
  ASSERT_TRUE(actual.savePPM(dir / "actual.ppm"));
  // Only the PNG signature: enough to look like a PNG, with no image after it.
  writeFile(dir / "broken.png", "\x89PNG\r\n\x1a\n");
  const std::string a = (dir / "expected.png").string(), b = (dir / "actual.ppm").string();
  const std::string diff = (dir / "diff.png").string();
  ASSERT_TRUE(DrawingFrame(8, 7).savePNG(dir / "small.png"));
  const std::string small = (dir / "small.png").string();
  const std::string sizesDiff = (dir / "sizes-diff.png").string();
  // A name outside any one code page (Windows hands a program its arguments in one).
  const std::string named = dir / "ünïcødé 画像.png";
  ASSERT_TRUE(expected.savePNG(named));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string errStart;
  };
  const std::vector<Case> cases = {
      {{a, a}, 0, "match\n", ""},
      {{named, a}, 0, "match\n", ""},
      {{a, b}, 1, "2 of 64 pixels differ (largest channel difference 223, first at 1,2)\n", ""},
      {{a, b, "--tolerance", "8"},
       1,
       "1 of 64 pixels differ (largest channel difference 223, first at 5,5)\n",
       ""},
      {{a, b, "--tolerance", "8", "--max-differing", "1", "--diff", diff},
       0,
       "1 of 64 pixels differ (largest channel difference 223, first at 5,5), within what is "
       "allowed\n",
       ""},
      {{a, (dir / "broken.png").string()}, 2, "", "imagediff: " + (dir / "broken.png").string()},
      {{a, (dir / "missing.ppm").string()}, 2, "", "imagediff: " + (dir / "missing.ppm").string()},
      // A tolerance above 255 lets every channel difference through.
      {{a, b, "--tolerance", "300"}, 0, "match\n", ""},
      {{a, b, "--tolerance", "99999999999999999999999"}, 2, "", "usage: imagediff"},
      // Frames of different sizes differ, and have no picture of where.
      {{a, small, "--diff", sizesDiff}, 1, "sizes differ: 8 x 8 and 8 x 7\n", ""},
      // A picture that cannot be written is a failure, after the summary.
      {{a, b, "--diff", (dir / "no such folder" / "diff.png").string()},
       2,
       "2 of 64 pixels differ (largest channel difference 223, first at 1,2)\n",
       "imagediff: could not write " + (dir / "no such folder" / "diff.png").string()},
      {{a}, 2, "", "usage: imagediff"},
      {{a, b, "--tolerance", "-1"}, 2, "", "usage: imagediff"},
      // An option without its value.
      {{a, b, "--tolerance"}, 2, "", "usage: imagediff"},
      {{a, b, "--max-differing"}, 2, "", "usage: imagediff"},
      {{a, b, "--diff"}, 2, "", "usage: imagediff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> command = {IMAGEDIFF_PATH};
    command.insert(command.end(), c.args.begin(), c.args.end());
    const ChildResult result = runChild(command);
    EXPECT_EQ(result.exitStatus, c.status) << result.err;
    EXPECT_EQ(result.out, c.out);
    // rfind from position 0 can match only at the very start, so this is a starts-with test; the
    // wording after the file name is left open.
    EXPECT_EQ(result.err.rfind(c.errStart, 0), 0u) << result.err;
  }
  // These checks need the files the runs above left behind. Frames of different sizes must not
  // have produced a picture, even though --diff named one.
  EXPECT_FALSE(fs::exists(sizesDiff));
  // Written by the run with tolerance 8 and one differing pixel allowed, so a run that ends with 0
  // still writes its picture. It marks (5, 5) but not (1, 2), whose 8 is within the tolerance.
  const DrawingFrame picture = DrawingFrame::read(diff);
  EXPECT_EQ(picture.getPixelColour(5, 5), 0xFFFF0000u);
  EXPECT_NE(picture.getPixelColour(1, 2), 0xFFFF0000u);
}

TEST(Colour, PacksAndUnpacksPixels) {
  EXPECT_EQ(Colour::pack(0x12, 0x34, 0x56), 0xFF123456u);
  // Integer channels are clamped to 0–255, not wrapped: -4 becomes 0 and 300 becomes 255.
  EXPECT_EQ(Colour::pack(-4, 300, 255), 0xFF00FFFFu);
  struct Case {
    float r, g, b;
    uint32_t pixel;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Unit channels are clamped to 0–1, scaled by 255 and rounded to nearest: 0.5 gives 127.5, so
  // 0x80; 0.0019 gives 0.48, so 0; 0.998 gives 254.49, so 0xFE. NaN becomes 0.
  for (const Case c : {Case{0, 0.5f, 1, 0xFF0080FF}, Case{-1, 2, nan, 0xFF00FF00},
                       Case{0.2f, 0.0019f, 0.998f, 0xFF3300FE}}) {
    EXPECT_EQ(Colour::packUnit(c.r, c.g, c.b), c.pixel);
  }
  const Colour unpacked = Colour::unpack(0x80A1B2C3);
  EXPECT_EQ(unpacked.red, 0xA1);
  EXPECT_EQ(unpacked.green, 0xB2);
  EXPECT_EQ(unpacked.blue, 0xC3);
  // Unpacking drops the alpha of 0x80, and packing again writes an opaque 0xFF.
  EXPECT_EQ(unpacked.packed(), 0xFFA1B2C3u);
}

}  // namespace

// Texture coordinates as a model gives them (v up), on a 2 x 2 texture: red green over blue
// white.
TEST(TextureSampler, SamplesByTextureCoordinatesWithWrapAndFilter) {
  DrawingFrame texture(2, 2);
  // The buffer starts with the top row, while v counts upwards, so v = 0.75 reads the first two
  // entries and v = 0.25 the last two.
  texture.pixelBuffer = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  using Wrap = DrawingTextureSampler::Wrap;
  using Filter = DrawingTextureSampler::Filter;
  const DrawingTextureSampler nearestRepeat(Wrap::repeat, Filter::nearest);
  const DrawingTextureSampler nearestClamp(Wrap::clamp, Filter::nearest);
  const DrawingTextureSampler bilinearRepeat(Wrap::repeat, Filter::bilinear);
  const DrawingTextureSampler bilinearClamp(Wrap::clamp, Filter::bilinear);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Pixel centres lie at 0.25 and 0.75 on both axes. Repeat keeps the fractional part, so u = 1.25
  // is 0.25 and v = -0.25 is 0.75: red. Bilinear at u = 0 lies half a pixel left of the first
  // centre, where repeat brings in the opposite column and clamp the same one again. An even mix
  // of 255 and 0 is 127.5, rounded up to 0x80.
  const struct {
    const DrawingTextureSampler& sampler;
    float u, v;
    uint32_t expected;
  } cases[] = {
      {nearestRepeat, 0.25f, 0.75f, 0xFFFF0000u},   // top left: v counts up
      {nearestRepeat, 0.75f, 0.75f, 0xFF00FF00u},   // top right
      {nearestRepeat, 0.25f, 0.25f, 0xFF0000FFu},   // bottom left
      {nearestRepeat, 0.99f, 0.01f, 0xFFFFFFFFu},   // bottom right
      {nearestRepeat, 1.25f, -0.25f, 0xFFFF0000u},  // repeats
      {nearestRepeat, -3.75f, 7.75f, 0xFFFF0000u},
      {nearestClamp, 1.25f, -0.25f, 0xFFFFFFFFu},  // the edge extends
      {nearestClamp, -5.0f, 9.0f, 0xFFFF0000u},
      {nearestRepeat, nan, nan, 0xFF0000FFu},  // NaN counts as 0
      {nearestClamp, 1e30f, -1e30f, 0xFFFFFFFFu},
      {bilinearClamp, 0.25f, 0.75f, 0xFFFF0000u},  // a pixel centre is the pixel
      {bilinearRepeat, 0.5f, 0.5f, 0xFF808080u},   // the middle: the four alike (0x7F.C0)
      {bilinearClamp, 0.5f, 0.75f, 0xFF808000u},   // between red and green
      {bilinearClamp, 0.0f, 0.75f, 0xFFFF0000u},   // the left edge, clamped: red alone
      {bilinearRepeat, 0.0f, 0.75f, 0xFF808000u},  // ... repeated: red beside green
      {bilinearRepeat, 0.5f, 1.0f, 0xFF808080u},   // the top edge meets the bottom row
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.sampler.sample(texture, c.u, c.v), c.expected)
        << std::hex << c.u << "," << c.v << " " << c.expected;
  }
  // Here a TexturePoint holds texture coordinates, unlike in DrawingFrame::sample: (0.75, 0.25) is
  // the bottom right, white, whereas as a pixel position it would be the top left, red.
  EXPECT_EQ(nearestRepeat.sample(texture, TexturePoint(0.75f, 0.25f)), 0xFFFFFFFFu);
  EXPECT_EQ(bilinearRepeat.sample(DrawingFrame(), 0.5f, 0.5f), 0xFFFFFFFFu);

  // Alpha is blended as a channel too.
  DrawingFrame fading(2, 1);
  // Both pixels are black, so only alpha varies: halfway between 0x00 and 0xFF is 127.5, rounded
  // to 0x80.
  fading.pixelBuffer = {0x00000000u, 0xFF000000u};
  EXPECT_EQ(bilinearClamp.sample(fading, 0.5f, 0.5f), 0x80000000u);
}
