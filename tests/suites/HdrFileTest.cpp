// Radiance HDR files: round trips, stb_image reading ours and ours reading stb_image_write's,
// bottom-up rows, exposure, both kinds of run, and each broken file refused with its reason.

#include <gtest/gtest.h>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "DrawingHdrFile.h"
#include "DrawingImageError.h"
#include "DrawingLightFrame.h"
#include "TempDir.h"
#include "TestFiles.h"

namespace {

// A string literal with its embedded zero bytes.
template <size_t N>
std::string bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

// Any RGBE pixel read, saved and read again is the same value; the file saved again is the same
// bytes. Widths below 8 and above 32767 are written without run-length encoding.
TEST(HdrFile, HdrRoundTripsExactly) {
  TempDir dir;
  std::mt19937 random(5);
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{7, 2}, std::pair{8, 3}, std::pair{300, 20},
                             std::pair{32767, 1}, std::pair{32768, 1}}) {
    DrawingLightFrame light(w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // Runs and noise: a run-length encoder's both cases.
        unsigned char rgbe[4] = {static_cast<unsigned char>(x % 40 < 20 ? 200 : random()),
                                 static_cast<unsigned char>(random()),
                                 static_cast<unsigned char>(x / 9 % 2 ? 0 : 128 + random() % 128),
                                 static_cast<unsigned char>(100 + random() % 60)};
        rgbe[0] = std::max<unsigned char>(rgbe[0], 128);  // a normalised mantissa
        float rgb[3];
        DrawingHdrFile::fromRgbe(rgbe, rgb);
        light.setPixel(x, y, glm::vec3(rgb[0], rgb[1], rgb[2]));
      }
    }
    const std::string first = (dir / "a.hdr").string(), second = (dir / "b.hdr").string();
    ASSERT_TRUE(light.saveHDR(first));
    const DrawingLightFrame back = DrawingLightFrame::read(first);
    ASSERT_EQ(back.width(), size_t(w));
    // Its rows are marked as run-length encoded (2, 2, the width) exactly where they can be.
    const std::string saved = readFile(first);
    const std::string marker = saved.substr(saved.find('\n', saved.find("\n\n") + 2) + 1, 4);
    const bool encoded =
        marker == std::string{2, 2, static_cast<char>(w >> 8), static_cast<char>(w & 0xFF)};
    EXPECT_EQ(encoded, w >= 8 && w <= 32767) << w;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) ASSERT_EQ(back.mean(x, y), light.mean(x, y)) << x << "," << y;
    }
    ASSERT_TRUE(back.saveHDR(second));
    EXPECT_EQ(readFile(first), readFile(second));
  }
}

// stb_image reads our HDR files to the same values we read, and we read stb_image_write's files
// to the values stb_image reads.
TEST(HdrFile, HdrFilesAgreeWithStbImage) {
  TempDir dir;
  const int w = 97, h = 13;
  std::vector<float> rgb(w * h * 3);
  for (size_t i = 0; i < rgb.size(); ++i) {
    rgb[i] = i % 5 == 0
                 ? 0.0f
                 : std::exp2(static_cast<float>(i % 37) - 20.0f) * static_cast<float>(1 + i % 3);
  }
  const std::string theirs = (dir / "stb.hdr").string(), ours = (dir / "ours.hdr").string();
  ASSERT_NE(stbi_write_hdr(theirs.c_str(), w, h, 3, rgb.data()), 0);
  const auto stbRead = [](const std::string& path, int& width, int& height) {
    int channels = 0;
    float* data = stbi_loadf(path.c_str(), &width, &height, &channels, 3);
    std::vector<float> values(data, data + (data ? width * height * 3 : 0));
    stbi_image_free(data);
    return values;
  };
  int sw = 0, sh = 0;
  const std::vector<float> stbValues = stbRead(theirs, sw, sh);
  ASSERT_EQ(sw, w);
  const DrawingLightFrame read = DrawingLightFrame::read(theirs);
  ASSERT_EQ(read.width(), size_t(w));
  ASSERT_EQ(read.height(), size_t(h));
  for (int i = 0; i < w * h; ++i) {
    const glm::vec3 v = read.mean(i % w, i / w);
    ASSERT_EQ(v, glm::vec3(stbValues[3 * i], stbValues[3 * i + 1], stbValues[3 * i + 2])) << i;
  }
  ASSERT_TRUE(read.saveHDR(ours));
  const std::vector<float> back = stbRead(ours, sw, sh);
  ASSERT_EQ(back.size(), stbValues.size());
  EXPECT_EQ(back, stbValues);
}

// A bottom-up file and EXPOSURE lines: the rows land in place and the values are divided by the
// exposure, as the format defines.
TEST(HdrFile, HdrReadsBottomUpRowsAndExposure) {
  const std::string file = std::string("#?RGBE\nEXPOSURE=2\nEXPOSURE=2\n\n+Y 2 +X 1\n") +
                           std::string("\x80\0\0\x81", 4) + std::string("\0\x80\0\x82", 4);
  const DrawingLightFrame light = DrawingLightFrame::decode(file, "light");
  EXPECT_EQ(light.mean(0, 0), glm::vec3(0, 0.5f, 0));  // 128 × 2^(130 − 136) / 4
  EXPECT_EQ(light.mean(0, 1), glm::vec3(0.25f, 0, 0));
}

// Old-style run-length rows: a pixel of 1, 1, 1, E repeats the pixel before it E times, and
// E << 8 times when it follows such a run (E << 16 after two, and so on).
TEST(HdrFile, HdrOldStyleRunsRepeatThePixelBefore) {
  const std::string red = bytes("\x80\0\0\x81"), green = bytes("\0\x80\0\x81");
  const std::string run = bytes("\1\1\1");
  // 300 pixels: red, 255 more red, 0 << 8 more, green, 43 more green.
  const std::string row = red + run + "\xFF" + run + std::string(1, '\0') + green + run + "\x2B";
  const DrawingLightFrame light =
      DrawingLightFrame::decode("#?RADIANCE\n\n-Y 2 +X 300\n" + row + row, "old.hdr");
  ASSERT_EQ(light.width(), 300u);
  for (size_t y = 0; y < 2; ++y) {
    for (size_t x = 0; x < 300; ++x) {
      EXPECT_EQ(light.mean(x, y), x < 256 ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0)) << x;
    }
  }
  // 1 + 2 + (1 << 8) = 259 pixels of one colour.
  const DrawingLightFrame shifted = DrawingLightFrame::decode(
      "#?RADIANCE\n\n-Y 1 +X 259\n" + green + run + "\2" + run + "\1", "shifted.hdr");
  for (size_t x = 0; x < 259; ++x) EXPECT_EQ(shifted.mean(x, 0), glm::vec3(0, 1, 0)) << x;
}

// Run-length encoded rows with runs of one and literals of one (codes 129 and 1), which other
// writers than ours may use: each channel's runs land on their own pixels.
TEST(HdrFile, HdrRunsAndLiteralsOfOneDecode) {
  // Width 8; red: a run of 1 of 128, a run of 7 of 64; green: a literal of 1 (0), a literal of 7
  // (128s); blue: a run of 8 of 0; exponent: a run of 8 of 129.
  const std::string row = bytes(
      "\2\2\0\x08"
      "\x81\x80\x87\x40"
      "\1\0\7\x80\x80\x80\x80\x80\x80\x80"
      "\x88\0"
      "\x88\x81");
  const DrawingLightFrame light =
      DrawingLightFrame::decode("#?RADIANCE\n\n-Y 1 +X 8\n" + row, "runs.hdr");
  EXPECT_EQ(light.mean(0, 0), glm::vec3(1, 0, 0));
  for (size_t x = 1; x < 8; ++x) EXPECT_EQ(light.mean(x, 0), glm::vec3(0.5f, 1, 0)) << x;
}
// Each way a Radiance HDR file can be broken, refused with the file and the reason.
TEST(HdrFile, BadFilesAreRefusedWithTheReason) {
  const struct {
    std::string bytes;
    std::string reason;
  } cases[] = {
      {"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n", "truncated header"},
      {"#?RADIANCE\nFORMAT=32-bit_rle_xyze\n\n-Y 1 +X 1\n\1\1\1\1",
       "pixel format 32-bit_rle_xyze is not read (only 32-bit_rle_rgbe)"},
      {"#?RADIANCE\n\n+X 1 -Y 1\n\1\1\1\1",
       "orientation \"+X 1 -Y 1\" is not read (only -Y H +X W and +Y H +X W)"},
      {"#?RADIANCE\nEXPOSURE=-2\n\n-Y 1 +X 1\n\1\1\1\1", "bad EXPOSURE in header: \"-2\""},
      {"#?RADIANCE\nEXPOSURE=0\n\n-Y 1 +X 1\n\1\1\1\1", "bad EXPOSURE in header: \"0\""},
      {"#?RADIANCE\n\n-Y 2 +X 1\n\x80\x80\x80\x80", "truncated raster"},
      {"#?RADIANCE\n\n-Y 1 +X 2\n\1\1\1\1\1\1\1\5",
       "an old-style run before the row's first pixel"},
      {"#?RADIANCE\n\n-Y 1 +X 3\n\x80\x80\x80\x80\1\1\1\3", "run past the end of its row"},
      // 1 + 2 + (1 << 8) pixels where the row has 10.
      {"#?RADIANCE\n\n-Y 1 +X 10\n\x80\x80\x80\x80\1\1\1\2\1\1\1\1", "run past the end of its row"},
      // Old-style runs make rows of 8 bytes: the announced 10,000 rows are not there.
      {bytes("#?RADIANCE\n\n-Y 10000 +X 300\n\x80\x80\x80\x80\1\1\1\xFF\1\1\1\0"
             "\x80\x80\x80\x80\1\1\1\x2B"),
       "truncated raster"},
      {bytes("#?RADIANCE\n\n-Y 1 +X 8\n\2\2\0\x08\x89\1") + std::string(12, '\0'),
       "run past the end of its row"},
      {bytes("#?RADIANCE\n\n-Y 1 +X 8\n\2\2\0\x09") + std::string(28, '\0'),
       "row of the wrong width"},
      {bytes("#?RADIANCE\n\n-Y 1 +X 8\n\2\2\0\x08\x88\1\x88\1\x88\1\x84"), "truncated raster"},
      // The file ends where the second channel's first count would be.
      {bytes("#?RADIANCE\n\n-Y 1 +X 8\n\2\2\0\x08\x88\1"), "truncated raster"},
      // The last channel's run of 8 without the byte it repeats: the file ends at its count.
      {bytes("#?RADIANCE\n\n-Y 1 +X 8\n\2\2\0\x08\x88\1\x88\1\x88\1\x88"), "truncated raster"},
      // A literal of 8 with 4 bytes left: it would finish the row were they not counted.
      {bytes("#?RADIANCE\n\n-Y 1 +X 8\n\2\2\0\x08\x88\1\x88\1\x88\1\x08\x81\x81\x81\x81"),
       "truncated raster"},
      {"#?RADIANCE\n\n-Y 100000 +X 100\n" + std::string(100, '\0'), "truncated raster"},
  };
  for (const auto& c : cases) {
    try {
      DrawingLightFrame::decode(c.bytes, "light");
      ADD_FAILURE() << "accepted: " << c.reason;
    } catch (const DrawingImageError& error) {
      EXPECT_EQ(error.what(), "light: " + c.reason);
    }
  }
}

}  // namespace
