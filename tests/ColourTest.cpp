// The colour helpers: packing and unpacking pixels.

#include <gtest/gtest.h>

#include <cstdint>

#include "Colour.h"

namespace {

// Checks that packing clamps each channel and sets alpha to 0xFF, and that unpacking drops the
// alpha it was given.
TEST(Colour, PacksAndUnpacksPixels) {
  EXPECT_EQ(Colour::pack(0x12, 0x34, 0x56), 0xFF123456u);
  EXPECT_EQ(Colour::pack(-4, 300, 255), 0xFF00FFFFu);
  struct Case {
    float r, g, b;
    uint32_t pixel;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Channels scale by 255 and round to nearest: 0.5 gives 127.5, so 0x80; 0.998 gives 254.49, so
  // 0xFE; NaN becomes 0.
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

}  // namespace
