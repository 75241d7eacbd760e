// Sampling a texture by the coordinates a model gives, with wrap and filter.

#include <gtest/gtest.h>

#include <cstdint>

#include "DrawingFrame.h"
#include "DrawingTextureSampler.h"

namespace {

// Texture coordinates as a model gives them (v up), on a 2 x 2 texture: red green over blue
// white.
TEST(TextureSampler, SamplesByTextureCoordinatesWithWrapAndFilter) {
  DrawingFrame texture(2, 2);
  texture.pixelBuffer = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  using Wrap = DrawingTextureSampler::Wrap;
  using Filter = DrawingTextureSampler::Filter;
  const DrawingTextureSampler nearestRepeat(Wrap::repeat, Filter::nearest);
  const DrawingTextureSampler nearestClamp(Wrap::clamp, Filter::nearest);
  const DrawingTextureSampler bilinearRepeat(Wrap::repeat, Filter::bilinear);
  const DrawingTextureSampler bilinearClamp(Wrap::clamp, Filter::bilinear);
  const float nan = std::numeric_limits<float>::quiet_NaN();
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
  EXPECT_EQ(nearestRepeat.sample(texture, TexturePoint(0.75f, 0.25f)), 0xFFFFFFFFu);
  EXPECT_EQ(bilinearRepeat.sample(DrawingFrame(), 0.5f, 0.5f), 0xFFFFFFFFu);

  // Alpha is blended as a channel too.
  DrawingFrame fading(2, 1);
  fading.pixelBuffer = {0x00000000u, 0xFF000000u};
  EXPECT_EQ(bilinearClamp.sample(fading, 0.5f, 0.5f), 0x80000000u);
}

}  // namespace
