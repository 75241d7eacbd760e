// The colour helpers: packing and unpacking pixels, the sRGB pair, pixels as bytes, widening.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "Colour.h"

namespace {

TEST(Colour, PacksAndUnpacksPixels) {
  EXPECT_EQ(Colour::pack(0x12, 0x34, 0x56), 0xFF123456u);
  EXPECT_EQ(Colour::pack(-4, 300, 255), 0xFF00FFFFu);
  struct Case {
    float r, g, b;
    uint32_t pixel;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case c : {Case{0, 0.5f, 1, 0xFF0080FF}, Case{-1, 2, nan, 0xFF00FF00},
                       Case{0.2f, 0.0019f, 0.998f, 0xFF3300FE}}) {
    EXPECT_EQ(Colour::packUnit(c.r, c.g, c.b), c.pixel);
  }
  const Colour unpacked = Colour::unpack(0x80A1B2C3);
  EXPECT_EQ(unpacked.red, 0xA1);
  EXPECT_EQ(unpacked.green, 0xB2);
  EXPECT_EQ(unpacked.blue, 0xC3);
  EXPECT_EQ(unpacked.packed(), 0xFFA1B2C3u);
}

// The curve's own points (its linear piece and its knee, the half-way value worked out by
// hand), each way, and every 8-bit code back through the curve to itself.
TEST(Colour, TheSrgbPairIsTheStandardCurveAndItsInverse) {
  struct Case {
    double linear, encoded;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{0.0031308, 0.040449936}, Case{0.001, 0.01292},
                       Case{0.5, 0.735356983}, Case{0.2140411405, 0.5}}) {
    EXPECT_NEAR(Colour::srgbFromLinear(c.linear), c.encoded, 1e-8) << c.linear;
    EXPECT_NEAR(Colour::linearFromSrgb(c.encoded), c.linear, 1e-7) << c.encoded;
  }
  // Each curve's threshold belongs to its straight segment, as the standard draws it.
  EXPECT_EQ(Colour::linearFromSrgb(0.04045), 0.04045 / 12.92);
  EXPECT_EQ(Colour::srgbFromLinear(0.0031308), 12.92 * 0.0031308);
  for (uint32_t code = 0; code < 256; ++code) {
    const double back = Colour::srgbFromLinear(Colour::linearOfCode(code)) * 255;
    EXPECT_EQ(std::lround(back), code);
    EXPECT_FLOAT_EQ(Colour::linearOfCode(code | 0x1200), Colour::linearOfCode(code));
  }
}

TEST(Colour, PixelsBecomeRedGreenBlueBytesAndSamplesWidenToTheNearest) {
  const uint32_t pixels[] = {0x80A1B2C3, 0x00010203};
  std::vector<unsigned char> rgb(7, 0xEE);
  Colour::toRgbBytes(pixels, 2, rgb.data());
  EXPECT_EQ(rgb, (std::vector<unsigned char>{0xA1, 0xB2, 0xC3, 1, 2, 3, 0xEE}));
  struct Case {
    uint64_t value, maximum;
    uint32_t eight;
  };
  for (const Case c : {Case{24, 31, 197}, Case{32768, 65535, 128}, Case{1, 1, 255}, Case{0, 7, 0},
                       Case{65535, 65535, 255}, Case{3, 7, 109}}) {
    EXPECT_EQ(Colour::toEightBits(c.value, c.maximum), c.eight) << c.value << "/" << c.maximum;
  }
}

}  // namespace
