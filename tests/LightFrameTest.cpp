// The frame that accumulates light: resolving (tone curves, the sRGB curve), PFM and Radiance HDR
// files against netpbm and stb_image, the readers' errors, and saving by extension.

#include <gtest/gtest.h>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ChildProcess.h"
#include "CoutCapture.h"
#include "DrawingHdrFile.h"
#include "DrawingImageError.h"
#include "DrawingLightFrame.h"
#include "DrawingUsageError.h"
#include "TempDir.h"
#include "TestFiles.h"

namespace {

using Curve = DrawingLightFrame::ToneCurve;

// The standard sRGB curve, in double precision, to 8 bits.
int srgbByte(double linear) {
  linear = std::min(1.0, std::max(0.0, linear));
  const double encoded =
      linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  return static_cast<int>(std::lround(255 * encoded));
}

TEST(LightFrame, ResolvesMeansThroughEachToneCurveAsComputedByHand) {
  // Mean 0.5 is sRGB 0.7354 (188); Reinhard of 3 is 0.75, sRGB 0.8808 (225); the filmic curve
  // of 1 is 2.54 / 3.16 = 0.8038, sRGB 0.9082 (232); the clamp of 2 is 1 (255).
  const struct {
    std::vector<float> samples;  // grey samples added to one pixel
    float exposure;
    Curve curve;
    int expected;
  } cases[] = {
      {{0.25f, 0.75f}, 1, Curve::clamp, 188},
      {{2.0f}, 1, Curve::clamp, 255},
      {{1.0f}, 0.5f, Curve::clamp, 188},
      {{3.0f}, 1, Curve::reinhard, 225},
      {{1.0f, 5.0f}, 1, Curve::reinhard, 225},
      {{1.0f}, 1, Curve::filmic, 232},
      {{0.002f}, 1, Curve::clamp, 7},
      {{0.0f}, 1, Curve::filmic, 0},
      {{-1.0f}, 1, Curve::reinhard, 0},
      {{1e30f}, 1, Curve::reinhard, 255},
      {{std::numeric_limits<float>::infinity()}, 1, Curve::filmic, 255},
      {{std::numeric_limits<float>::quiet_NaN()}, 1, Curve::clamp, 0},
      {{}, 1, Curve::clamp, 0},  // no samples: black
  };
  for (const auto& c : cases) {
    DrawingLightFrame light(3, 2);
    for (float s : c.samples) light.addSample(1, 1, glm::vec3(s, s / 2, 0));
    const DrawingFrame frame = light.resolve({c.exposure, c.curve});
    const uint32_t pixel = frame.pixelBuffer[4];
    EXPECT_EQ(pixel >> 24, 0xFFu);
    EXPECT_EQ(static_cast<int>(pixel >> 16 & 0xFF), c.expected)
        << (c.samples.empty() ? 0 : c.samples[0]) << " curve " << static_cast<int>(c.curve);
    EXPECT_EQ(pixel & 0xFF, 0u);
    EXPECT_EQ(frame.pixelBuffer[0], 0xFF000000u) << "a pixel without samples";
  }
}

// Every curve on values across its range, against the same formulas in double precision: at
// most one code apart (single against double arithmetic before rounding), and mostly equal.
TEST(LightFrame, ResolvedValuesFollowTheCurvesFormulas) {
  const auto curveOf = [](double v, Curve curve) {
    switch (curve) {
      case Curve::reinhard:
        return v / (1 + v);
      case Curve::filmic:
        return std::min(1.0, v * (2.51 * v + 0.03) / (v * (2.43 * v + 0.59) + 0.14));
      case Curve::clamp:
        break;
    }
    return std::min(1.0, v);
  };
  for (Curve curve : {Curve::clamp, Curve::reinhard, Curve::filmic}) {
    DrawingLightFrame light(1000, 1);
    for (int x = 0; x < 1000; ++x) light.addSample(x, 0, glm::vec3(static_cast<float>(x) / 250.0f));
    const DrawingFrame frame = light.resolve({0.7f, curve});
    size_t differing = 0;
    for (int x = 0; x < 1000; ++x) {
      const int expected = srgbByte(curveOf(0.7 * (static_cast<float>(x) / 250.0f), curve));
      const int got = static_cast<int>(frame.pixelBuffer[x] & 0xFF);
      ASSERT_LE(std::abs(got - expected), 1) << x;
      differing += got != expected;
    }
    EXPECT_LE(differing, 5u);
  }
}

// The table-driven encoding equals round(255 × sRGB(v)) exactly: at every code's threshold and
// the floats around it, and at a million random values.
TEST(LightFrame, SrgbEncodingIsExact) {
  std::vector<float> values = {0.0f, 1.0f, 1e-9f, 0.0031308f, 0.04045f, 0.5f};
  // The floats straddling each code's threshold, found by bisection, and three either side.
  for (int k = 1; k < 256; ++k) {
    float low = 0, high = 1;  // srgbByte(low) < k <= srgbByte(high)
    for (;;) {
      const float middle = low + (high - low) / 2;
      if (middle <= low || middle >= high) break;
      (srgbByte(middle) >= k ? high : low) = middle;
    }
    float v = low;
    for (int n = 0; n < 3; ++n) v = std::nextafter(v, 0.0f);
    for (int n = 0; n < 8; ++n, v = std::nextafter(v, 2.0f)) values.push_back(v);
  }
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int i = 0; i < 1000000; ++i) values.push_back(unit(random));
  for (float v : values) ASSERT_EQ(DrawingLightFrame::encodeSrgb(v), srgbByte(v)) << v;
  EXPECT_EQ(DrawingLightFrame::encodeSrgb(-1), 0);
  EXPECT_EQ(DrawingLightFrame::encodeSrgb(7), 255);
  EXPECT_EQ(DrawingLightFrame::encodeSrgb(std::numeric_limits<float>::quiet_NaN()), 0);
}

// Tiles rendered on several threads at once, each pixel's samples drawn from a generator seeded
// by the pixel and the pass (so no sample depends on which thread took its tile or when), give
// the sums of one thread bit for bit, for any thread count, in float and in double.
TEST(LightFrame, TilesOnManyThreadsSumAsOneThreadDoes) {
  static constexpr int kWidth = 101, kHeight = 67, kTile = 16, kPasses = 3;
  const auto render = [](DrawingLightFrame& light, unsigned threads) {
    const int across = (kWidth + kTile - 1) / kTile,
              tiles = across * ((kHeight + kTile - 1) / kTile);
    std::atomic<int> next{0};
    const auto work = [&] {
      for (int tile = next++; tile < tiles; tile = next++) {
        const int left = tile % across * kTile, top = tile / across * kTile;
        for (int pass = 0; pass < kPasses; ++pass) {
          for (int y = top; y < std::min(top + kTile, kHeight); ++y) {
            for (int x = left; x < std::min(left + kTile, kWidth); ++x) {
              std::mt19937_64 random((uint64_t(y) * kWidth + uint64_t(x)) * kPasses +
                                     uint64_t(pass));
              std::uniform_real_distribution<double> unit(0.0, 1.0);
              const glm::dvec3 colour(unit(random), unit(random), unit(random));
              light.addSample(size_t(x), size_t(y), colour, unit(random));
              light.addSample(size_t(x), size_t(y), glm::vec3(colour), float(unit(random)));
            }
          }
        }
      }
    };
    std::vector<std::thread> running;
    for (unsigned t = 0; t < threads; ++t) running.emplace_back(work);
    for (std::thread& t : running) t.join();
  };
  DrawingLightFrame alone(kWidth, kHeight);
  render(alone, 1);
  for (const unsigned threads : {2u, 3u, 8u, std::max(2u, std::thread::hardware_concurrency())}) {
    DrawingLightFrame shared(kWidth, kHeight);
    render(shared, threads);
    size_t differing = 0;
    for (size_t y = 0; y < kHeight; ++y) {
      for (size_t x = 0; x < kWidth; ++x) {
        const DrawingLightFrame::Sum a = alone.sum(x, y), b = shared.sum(x, y);
        // Finite and above 0: equal doubles are equal bits.
        differing += a.red != b.red || a.green != b.green || a.blue != b.blue ||
                     a.weight != b.weight || shared.samples(x, y) != 2 * kPasses;
      }
    }
    EXPECT_EQ(differing, 0u) << threads << " threads";
  }
}

// Sums made by another process arrive as sums: an empty pixel takes them bit for bit, a pixel
// with samples adds them, the count saturates, and a pixel outside is reported.
TEST(LightFrame, SumsAddedFromElsewhereAreTakenBitForBit) {
  DrawingLightFrame made(3, 2), taken(3, 2);
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 40; ++i) {
    made.addSample(size_t(i % 3), size_t(i / 3 % 2), glm::dvec3(unit(random), unit(random), 0.1),
                   unit(random));
  }
  for (size_t y = 0; y < 2; ++y) {
    for (size_t x = 0; x < 3; ++x) taken.addSum(x, y, made.sum(x, y), made.samples(x, y));
  }
  // Finite and not zero: equal doubles are equal bits.
  const auto same = [](const DrawingLightFrame::Sum& a, const DrawingLightFrame::Sum& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.weight == b.weight;
  };
  for (size_t y = 0; y < 2; ++y) {
    for (size_t x = 0; x < 3; ++x) {
      EXPECT_TRUE(same(taken.sum(x, y), made.sum(x, y))) << x << "," << y;
      EXPECT_EQ(taken.samples(x, y), made.samples(x, y));
    }
  }
  taken.addSum(1, 1, {1, 2, 3, 4}, 5);
  const DrawingLightFrame::Sum before = made.sum(1, 1), after = taken.sum(1, 1);
  EXPECT_EQ(after.red, before.red + 1);
  EXPECT_EQ(after.green, before.green + 2);
  EXPECT_EQ(after.blue, before.blue + 3);
  EXPECT_EQ(after.weight, before.weight + 4);
  EXPECT_EQ(taken.samples(1, 1), made.samples(1, 1) + 5);
  taken.addSum(0, 0, {}, UINT32_MAX - 1);
  EXPECT_EQ(taken.samples(0, 0), UINT32_MAX);
  CoutCapture out;
  taken.addSum(3, 0, {1, 1, 1, 1}, 1);
  taken.addSum(0, 2, {1, 1, 1, 1}, 1);
  EXPECT_EQ(out.text(), "3,0 not on visible screen area\n0,2 not on visible screen area\n");
  EXPECT_EQ(taken.samples(0, 1), made.samples(0, 1));
}

TEST(LightFrame, AccumulatesMeansAndCountsAndReportsPixelsOutside) {
  DrawingLightFrame light(2, 2);
  light.addSample(1, 0, glm::vec3(1, 2, 3));
  light.addSample(1, 0, glm::vec3(3, 2, 1));
  {
    // Outside, as for the window's pixels: a line each, and nothing changes (one past the right
    // edge is not the next row's first pixel).
    CoutCapture out;
    light.addSample(2, 0, glm::vec3(9));
    light.addSample(0, 2, glm::vec3(9), 0.5f);
    light.addSample(2, 0, glm::dvec3(9), 2.0);
    light.addSample(7, 1, glm::dvec3(9), 2.0);
    light.setPixel(2, 0, glm::vec3(9));
    light.setPixel(0, 2, glm::vec3(9));
    light.setPixel(2, 2, glm::vec3(9));
    EXPECT_EQ(out.text(),
              "2,0 not on visible screen area\n0,2 not on visible screen area\n"
              "2,0 not on visible screen area\n7,1 not on visible screen area\n"
              "2,0 not on visible screen area\n0,2 not on visible screen area\n"
              "2,2 not on visible screen area\n");
  }
  for (size_t y = 0; y < 2; ++y) {
    for (size_t x = 0; x < 2; ++x) EXPECT_EQ(light.samples(x, y), x == 1 && y == 0 ? 2u : 0u);
  }
  EXPECT_EQ(light.mean(1, 0), glm::vec3(2, 2, 2));
  EXPECT_EQ(light.samples(1, 0), 2u);
  EXPECT_EQ(light.samples(0, 0), 0u);
  EXPECT_EQ(light.mean(0, 0), glm::vec3(0));
  EXPECT_EQ(light.samples(9, 9), 0u);
  light.setPixel(1, 0, glm::vec3(5));
  EXPECT_EQ(light.samples(1, 0), 1u);
  EXPECT_EQ(light.mean(1, 0), glm::vec3(5));
  // Reading past one edge reads nothing, not the next row's pixel: (2, 0) is not (0, 1).
  light.addSample(0, 1, glm::dvec3(4), 1.0);
  EXPECT_EQ(light.samples(2, 0), 0u);
  EXPECT_EQ(light.sum(2, 0).weight, 0.0);
  EXPECT_EQ(light.mean(2, 0), glm::vec3(0));
  EXPECT_EQ(light.preciseMean(2, 0), glm::dvec3(0));
  light.clear();
  EXPECT_EQ(light.samples(1, 0), 0u);

  DrawingFrame frame(2, 3);
  EXPECT_THROW(light.resolveInto(frame), DrawingUsageError);
  DrawingFrame same(2, 2);
  light.addSample(0, 0, glm::vec3(1));
  light.resolveInto(same);
  EXPECT_EQ(same.pixelBuffer[0], 0xFFFFFFFFu);
  EXPECT_THROW(DrawingLightFrame(-1, 2), DrawingUsageError);
  EXPECT_THROW(DrawingLightFrame(65536, 65536), DrawingUsageError);
}

// A message that names both sizes, so a mismatch reads without the source.
TEST(LightFrame, ResolvingIntoAViewOfAnotherSizeSaysBothSizes) {
  DrawingLightFrame light(4, 3);
  DrawingFrame frame(3, 3);
  for (const bool part : {false, true}) {
    try {
      if (part) {
        light.resolveInto(frame, 0, 0, 1, 1);
      } else {
        light.resolveInto(frame);
      }
      ADD_FAILURE() << "no exception";
    } catch (const DrawingUsageError& error) {
      EXPECT_EQ(error.code(), DrawingError::Code::sizeMismatch);
      EXPECT_STREQ(error.what(),
                   "DrawingLightFrame: resolving a frame of 4 x 3 into a view of 3 x 3");
    }
  }
}

// Resolving a rectangle writes exactly that rectangle (cut at the frame's edges), with the pixels
// a whole resolve gives there, into a view whose rows may lie further apart than its width (a
// part of a larger frame); everything else keeps what it held.
TEST(LightFrame, APartResolvesIntoTheSameRectangleOnly) {
  constexpr size_t kWidth = 7, kHeight = 5;
  DrawingLightFrame light(kWidth, kHeight);
  for (size_t y = 0; y < kHeight; ++y) {
    for (size_t x = 0; x < kWidth; ++x) {
      const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
      light.addSample(x, y, glm::vec3(0.1f * fx, 0.2f * fy, 0.05f * (fx + fy)));
    }
  }
  DrawingLightFrame::Resolve gamma;
  gamma.display = DrawingLightFrame::DisplayCurve::gamma;
  const DrawingFrame whole = light.resolve(gamma);
  struct Case {
    size_t x, y, width, height;
    size_t endX, endY;  // where the written rectangle ends
  };
  for (const Case c :
       {Case{2, 1, 3, 2, 5, 3}, Case{0, 0, kWidth, kHeight, kWidth, kHeight},
        Case{5, 3, 10, 10, kWidth, kHeight}, Case{6, 0, 1, 1, 7, 1}, Case{3, 2, 0, 2, 3, 2},
        Case{kWidth, 0, 2, 2, 0, 0}, Case{0, kHeight, 2, 2, 0, 0},
        Case{1, 1, SIZE_MAX, SIZE_MAX, kWidth, kHeight}}) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.width << " x " << c.height);
    constexpr uint32_t kUntouched = 0x12345678;
    DrawingFrame larger(kWidth + 3, kHeight + 2);
    std::fill(larger.pixelBuffer.begin(), larger.pixelBuffer.end(), kUntouched);
    const DrawingPixelView target = DrawingPixelView(larger).part(1, 1, kWidth, kHeight);
    light.resolveInto(target, c.x, c.y, c.width, c.height, gamma);
    for (size_t y = 0; y < larger.height; ++y) {
      for (size_t x = 0; x < larger.width; ++x) {
        const bool inView = x >= 1 && y >= 1 && x - 1 < kWidth && y - 1 < kHeight;
        const bool written =
            inView && x - 1 >= c.x && x - 1 < c.endX && y - 1 >= c.y && y - 1 < c.endY;
        const uint32_t expected = written ? whole.getPixelColour(x - 1, y - 1) : kUntouched;
        ASSERT_EQ(larger.getPixelColour(x, y), expected) << x << "," << y;
      }
    }
  }
}

// A path tracer's four sub-pixel samples, each clamped to 0–1 and weighted 1/4, then written
// through a gamma of 2.2 (int(pow(clamp(c), 1 / 2.2) × 255 + 0.5) in double precision): the
// weighted mean and the gamma display give its sums and its picture, with no accumulation here.
TEST(LightFrame, WeightedClampedSamplesAndAGammaGiveATracersSumsAndPicture) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> radiance(0.0f, 2.5f);
  DrawingLightFrame light(16, 16);
  std::vector<double> expected(16 * 16, 0.0);
  for (size_t y = 0; y < 16; ++y) {
    for (size_t x = 0; x < 16; ++x) {
      for (int sub = 0; sub < 4; ++sub) {
        const glm::vec3 r(radiance(random), radiance(random), radiance(random));
        light.addSample(x, y, glm::clamp(r, 0.0f, 1.0f), 0.25f);
        expected[y * 16 + x] += std::min(1.0, static_cast<double>(r.g)) * 0.25;
      }
    }
  }
  DrawingLightFrame::Resolve options;
  options.display = DrawingLightFrame::DisplayCurve::gamma;
  options.gamma = 2.2f;
  const DrawingFrame picture = light.resolve(options);
  for (size_t i = 0; i < expected.size(); ++i) {
    const size_t x = i % 16, y = i / 16;
    EXPECT_EQ(light.samples(x, y), 4u);
    EXPECT_FLOAT_EQ(light.mean(x, y).g, static_cast<float>(expected[i]));
    const double scaled =
        std::pow(std::min(1.0, expected[i]), 1 / static_cast<double>(2.2f)) * 255 + 0.5;
    const auto code = static_cast<uint32_t>(scaled);
    EXPECT_EQ(picture.pixelBuffer[i] >> 8 & 0xFF, code) << x << "," << y;
  }
  // A pixel whose weights do not sum above 0 is black.
  DrawingLightFrame zero(1, 1);
  zero.addSample(0, 0, glm::vec3(1), 0.0f);
  EXPECT_EQ(zero.mean(0, 0), glm::vec3(0));
  EXPECT_EQ(zero.samples(0, 0), 1u);
}

// A tracer that computes in double and sums `c × w` into its own pixels: the frame's sums are its
// sums, bit for bit, over a thousand samples of every magnitude with weights that are not exact
// in binary; the mean in double is the sum over the weights, and the float mean its rounding.
TEST(LightFrame, DoubleSamplesSumAsTheTracerDoesBitForBit) {
  std::mt19937_64 random(36);
  std::uniform_real_distribution<double> mantissa(0.0, 1.0);
  std::uniform_int_distribution<int> exponent(-30, 10);
  DrawingLightFrame light(3, 2);
  for (size_t x = 0; x < 3; ++x) {
    for (size_t y = 0; y < 2; ++y) {
      const double weight = x == 0 ? 1.0 : x == 1 ? 1.0 / 3 : 0.1;
      DrawingLightFrame::Sum own;
      for (int i = 0; i < 1000; ++i) {
        const glm::dvec3 c(std::ldexp(mantissa(random), exponent(random)),
                           std::ldexp(mantissa(random), exponent(random)), mantissa(random));
        if (x == 0) {
          light.addSample(x, y, c);  // weight 1
        } else {
          light.addSample(x, y, c, weight);
        }
        own.red += c.r * weight;
        own.green += c.g * weight;
        own.blue += c.b * weight;
        own.weight += weight;
      }
      const DrawingLightFrame::Sum kept = light.sum(x, y);
      EXPECT_EQ(kept.red, own.red) << x << "," << y;
      EXPECT_EQ(kept.green, own.green);
      EXPECT_EQ(kept.blue, own.blue);
      EXPECT_EQ(kept.weight, own.weight);
      EXPECT_EQ(light.samples(x, y), 1000u);
      const glm::dvec3 mean = light.preciseMean(x, y);
      EXPECT_EQ(mean.r, own.red / own.weight);
      EXPECT_EQ(mean.b, own.blue / own.weight);
      EXPECT_EQ(light.mean(x, y).g, static_cast<float>(own.green / own.weight));
    }
  }
  // Outside: nothing to read, and a sample there lands nowhere (not in the next row's first pixel).
  EXPECT_EQ(light.sum(3, 0).weight, 0.0);
  EXPECT_EQ(light.preciseMean(0, 2), glm::dvec3(0.0));
  const double before = light.sum(0, 1).red;
  light.addSample(3, 0, glm::dvec3(1.0));
  EXPECT_EQ(light.sum(0, 1).red, before);
  EXPECT_EQ(light.samples(0, 1), 1000u);
  DrawingLightFrame none(1, 1);
  none.addSample(0, 0, glm::dvec3(5.0), 0.0);
  EXPECT_EQ(none.preciseMean(0, 0), glm::dvec3(0.0));  // weights not above 0: black
}

// Two tracers' own output loops, reproduced by a stated mapping: at every value where the loop's
// code changes, its three neighbours either side in double precision, values past the clamps and
// zero, the picture is exactly the loop's. smallpt writes int(pow(clamp(c), 1 / 2.2) × 255 + .5);
// "Ray Tracing in One Weekend" writes int(256 × clamp(sqrt(c), 0, 0.999)), with its square root
// as gamma 2 or as the caller's own curve.
// Stated mappings against their formulas written out here, at the exact value where each code
// begins (found by bisecting the doubles with the formula), at the double below it, and at random
// values: the resolve finds codes without working the formula out per pixel, and must agree with
// it everywhere.
TEST(LightFrame, StatedMappingsAgreeWithTheirFormulasAtEveryCodesExactStart) {
  using Resolve = DrawingLightFrame::Resolve;
  using Display = DrawingLightFrame::DisplayCurve;
  using Rounding = DrawingLightFrame::Rounding;
  const auto srgb = [](double v) {
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
  };
  struct Mapping {
    const char* name;
    Display display;
    double gamma, scale, low, high;
    Rounding rounding;
  };
  const Mapping mappings[] = {
      {"gamma 2.2, 255, nearest", Display::gamma, 2.2, 255, 0, 1, Rounding::nearest},
      {"gamma 2, 256, down, high 0.999", Display::gamma, 2.0, 256, 0, 0.999, Rounding::down},
      {"gamma 1.8, 256, down", Display::gamma, 1.8, 256, 0, 1, Rounding::down},
      {"gamma 0.45, 255, nearest", Display::gamma, 0.45, 255, 0, 1, Rounding::nearest},
      {"linear, 255, nearest, low 0.1", Display::linear, 2.2, 255, 0.1, 1, Rounding::nearest},
      {"sRGB, 256, down", Display::srgb, 2.2, 256, 0, 0.999, Rounding::down},
      {"gamma 3, 100, nearest", Display::gamma, 3.0, 100, 0, 1, Rounding::nearest},
  };
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (const Mapping& m : mappings) {
    SCOPED_TRACE(m.name);
    const auto formula = [&](double v) -> uint32_t {
      double shown = m.display == Display::gamma
                         ? (m.gamma == 2.0 ? std::sqrt(v) : std::pow(v, 1.0 / m.gamma))
                     : m.display == Display::srgb ? srgb(v)
                                                  : v;
      shown = shown > m.low ? std::min(shown, m.high) : m.low;
      const double scaled = shown * m.scale + (m.rounding == Rounding::down ? 0.0 : 0.5);
      return static_cast<uint32_t>(scaled > 0 ? std::min(scaled, 255.0) : 0.0);
    };
    std::vector<double> values = {0.0, 1.0};
    for (uint32_t code = 1; code < 256; ++code) {
      if (formula(1.0) < code || formula(0.0) >= code) continue;
      double below = 0.0, at = 1.0;
      while (std::nextafter(below, 1.0) < at) {
        const double middle = below + (at - below) / 2;
        (formula(middle) >= code ? at : below) =
            middle == below || middle == at ? std::nextafter(below, 1.0) : middle;
      }
      values.push_back(at);
      values.push_back(std::nextafter(at, 0.0));
    }
    for (int i = 0; i < 2000; ++i) values.push_back(unit(random));
    Resolve options;
    options.display = m.display;
    options.gamma = m.gamma;
    options.scale = m.scale;
    options.low = m.low;
    options.high = m.high;
    options.rounding = m.rounding;
    DrawingLightFrame light(static_cast<int>(values.size()), 1);
    for (size_t x = 0; x < values.size(); ++x) light.addSample(x, 0, glm::dvec3(values[x]));
    const DrawingFrame picture = light.resolve(options);
    size_t differing = 0;
    for (size_t x = 0; x < values.size(); ++x) {
      differing += (picture.pixelBuffer[x] & 0xFF) != formula(values[x]);
    }
    EXPECT_EQ(differing, 0u) << "of " << values.size() << " values";
    // The tone curves before the mapping, in double precision too, over light up to 8.
    using Curve = DrawingLightFrame::ToneCurve;
    for (const Curve curve : {Curve::reinhard, Curve::filmic}) {
      const auto tone = [curve](double v) {
        return curve == Curve::reinhard
                   ? v / (1 + v)
                   : std::min(1.0, v * (2.51 * v + 0.03) / (v * (2.43 * v + 0.59) + 0.14));
      };
      DrawingLightFrame bright(500, 1);
      std::vector<double> light8;
      for (size_t x = 0; x < 500; ++x) {
        light8.push_back(8 * unit(random));
        bright.addSample(x, 0, glm::dvec3(light8.back()));
      }
      options.curve = curve;
      const DrawingFrame toned = bright.resolve(options);
      size_t wrong = 0;
      for (size_t x = 0; x < 500; ++x)
        wrong += (toned.pixelBuffer[x] & 0xFF) != formula(tone(light8[x]));
      EXPECT_EQ(wrong, 0u) << (curve == Curve::reinhard ? "Reinhard" : "filmic");
    }
  }
}

TEST(LightFrame, AStatedMappingIsATracersOutputLoopAtEveryCodeEdge) {
  using Resolve = DrawingLightFrame::Resolve;
  Resolve smallpt;
  smallpt.display = DrawingLightFrame::DisplayCurve::gamma;
  smallpt.gamma = 2.2;
  Resolve weekend;
  weekend.display = DrawingLightFrame::DisplayCurve::gamma;
  weekend.gamma = 2.0;
  weekend.high = 0.999;
  weekend.scale = 256;
  weekend.rounding = DrawingLightFrame::Rounding::down;
  Resolve weekendOwnCurve = weekend;
  weekendOwnCurve.display = DrawingLightFrame::DisplayCurve::custom;
  weekendOwnCurve.custom = [](double v) { return std::sqrt(v); };
  struct Program {
    const char* name;
    Resolve mapping;
    uint32_t (*loop)(double);
    double (*edge)(int code);  // the least value the loop writes `code` for, nearly
  };
  const Program programs[] = {
      {"smallpt", smallpt,
       [](double c) {
         const double clamped = c < 0 ? 0 : c > 1 ? 1 : c;
         // NOLINTNEXTLINE(bugprone-incorrect-roundings): the loop's own rounding
         return static_cast<uint32_t>(std::pow(clamped, 1 / 2.2) * 255 + .5);
       },
       [](int code) { return std::pow((code - 0.5) / 255, 2.2); }},
      {"weekend, gamma 2", weekend,
       [](double c) {
         const double shown = std::clamp(std::sqrt(c), 0.0, 0.999);
         return static_cast<uint32_t>(256 * shown);
       },
       [](int code) { return (code / 256.0) * (code / 256.0); }},
      {"weekend, its own square root", weekendOwnCurve,
       [](double c) { return static_cast<uint32_t>(256 * std::clamp(std::sqrt(c), 0.0, 0.999)); },
       [](int code) { return (code / 256.0) * (code / 256.0); }},
  };
  for (const Program& program : programs) {
    SCOPED_TRACE(program.name);
    std::vector<double> values = {0.0, 0.999 * 0.999, 1.0, 1.5, 4.0, 1e30};
    for (int code = 1; code < 256; ++code) {
      double below = program.edge(code), above = below;
      values.push_back(below);
      for (int step = 0; step < 3; ++step) {
        below = std::nextafter(below, 0.0);
        above = std::nextafter(above, 2.0);
        values.push_back(below);
        values.push_back(above);
      }
    }
    DrawingLightFrame light(static_cast<int>(values.size()), 1);
    for (size_t x = 0; x < values.size(); ++x) light.addSample(x, 0, glm::dvec3(values[x]));
    const DrawingFrame picture = light.resolve(program.mapping);
    size_t differing = 0;
    for (size_t x = 0; x < values.size(); ++x) {
      const uint32_t shown = picture.pixelBuffer[x];
      const uint32_t code = program.loop(values[x]);
      if ((shown & 0xFF) != code || (shown >> 8 & 0xFF) != code || (shown >> 16 & 0xFF) != code) {
        ++differing;
      }
    }
    EXPECT_EQ(differing, 0u) << "of " << values.size();
  }
}

// Options that state no mapping are refused, whatever the display curve.
TEST(LightFrame, AMappingThatStatesNothingIsRefused) {
  DrawingLightFrame light(1, 1);
  using Resolve = DrawingLightFrame::Resolve;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  std::vector<std::pair<std::string, Resolve>> cases;
  for (const double scale : {0.0, -255.0, nan, infinity}) {
    Resolve r;
    r.scale = scale;
    cases.emplace_back("scale " + std::to_string(scale), r);
  }
  for (const auto& [low, high] :
       {std::pair{0.5, 0.4}, {nan, 1.0}, {0.0, infinity}, {-infinity, 1.0}}) {
    Resolve r;
    r.display = DrawingLightFrame::DisplayCurve::linear;
    r.low = low;
    r.high = high;
    cases.emplace_back("range " + std::to_string(low) + " " + std::to_string(high), r);
  }
  Resolve noFunction;
  noFunction.display = DrawingLightFrame::DisplayCurve::custom;
  cases.emplace_back("a custom curve without its function", noFunction);
  for (const auto& [what, options] : cases) {
    EXPECT_THROW(light.resolve(options), DrawingUsageError) << what;
  }
  // A custom curve's NaN is shown as the range's low end; a displayed value past it, as its high.
  Resolve wild;
  wild.display = DrawingLightFrame::DisplayCurve::custom;
  wild.custom = [](double v) { return v > 0.5 ? 7.0 : std::nan(""); };
  wild.low = 0.2;
  light.setPixel(0, 0, glm::vec3(0.25f, 0.75f, 0.0f));
  EXPECT_EQ(light.resolve(wild).pixelBuffer[0], 0xFF33FF33u);  // 0.2 × 255 + 0.5 = 51
  // A range of one value is a range: every code is that value's.
  Resolve flat;
  flat.display = DrawingLightFrame::DisplayCurve::linear;
  flat.low = flat.high = 0.5;
  EXPECT_EQ(light.resolve(flat).pixelBuffer[0], 0xFF808080u);
  // The default sRGB mapping asked for with another scale is the same curve, in double.
  Resolve srgb256;
  srgb256.scale = 256;
  srgb256.rounding = DrawingLightFrame::Rounding::down;
  light.setPixel(0, 0, glm::vec3(0.5f));
  const double shown = 1.055 * std::pow(0.5, 1 / 2.4) - 0.055;
  EXPECT_EQ(light.resolve(srgb256).pixelBuffer[0] & 0xFF, static_cast<uint32_t>(256 * shown));
}

TEST(LightFrame, MeansAndCountsStayExactPastMillionsOfSamples) {
  DrawingLightFrame light(2, 1);
  // 0.1 added 3,000,000 times: a float sum drifts by percents; the mean stays 0.1f.
  for (int i = 0; i < 3000000; ++i) light.addSample(0, 0, glm::vec3(0.1f, 1.0f, 1e-3f));
  EXPECT_EQ(light.mean(0, 0), glm::vec3(0.1f, 1.0f, 1e-3f));
  // A count past 2^24 (where a float stops counting) is exact.
  for (int i = 0; i < 16777216 + 3; ++i) light.addSample(1, 0, glm::vec3(0.5f));
  EXPECT_EQ(light.samples(1, 0), 16777219u);
  EXPECT_EQ(light.mean(1, 0), glm::vec3(0.5f));
}

TEST(LightFrame, DisplayCurvesEncodeAsTheirFormulas) {
  DrawingLightFrame light(6, 1);
  const float values[] = {0.0f, 0.002f, 0.2f, 0.5f, 0.9999f, 4.0f};
  for (size_t x = 0; x < 6; ++x) light.setPixel(x, 0, glm::vec3(values[x]));
  using Display = DrawingLightFrame::DisplayCurve;
  for (const float gamma : {1.0f, 1.8f, 2.2f, 2.4f}) {
    for (const Display display : {Display::gamma, Display::linear, Display::srgb}) {
      SCOPED_TRACE(::testing::Message()
                   << "gamma " << gamma << " display " << static_cast<int>(display));
      DrawingLightFrame::Resolve options;
      options.display = display;
      options.gamma = gamma;
      const DrawingFrame picture = light.resolve(options);
      for (size_t x = 0; x < 6; ++x) {
        const double v = std::min(1.0, static_cast<double>(values[x]));
        const double shown =
            display == Display::gamma ? std::pow(v, 1 / static_cast<double>(gamma)) : v;
        const double scaled = shown * 255 + 0.5;
        const int expected = display == Display::srgb ? srgbByte(v) : static_cast<int>(scaled);
        EXPECT_EQ(static_cast<int>(picture.pixelBuffer[x] & 0xFF), expected) << values[x];
      }
    }
  }
  for (const float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity()}) {
    DrawingLightFrame::Resolve options;
    options.display = DrawingLightFrame::DisplayCurve::gamma;
    options.gamma = bad;
    EXPECT_THROW(light.resolve(options), DrawingUsageError) << bad;
  }
}

uint32_t bitsOf(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Random light of every magnitude, including the values no file format can order (NaN,
// infinities), written and read back: every bit the same.
TEST(LightFrame, PfmRoundTripsEveryFloatExactly) {
  TempDir dir;
  std::mt19937 random(3);
  std::uniform_real_distribution<float> exponent(-30.0f, 30.0f);
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{7, 3}, std::pair{64, 65}}) {
    DrawingLightFrame light(w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        light.setPixel(x, y,
                       glm::vec3(std::exp2(exponent(random)), -std::exp2(exponent(random)),
                                 float(x * 1000 + y)));
      }
    }
    light.setPixel(0, 0,
                   glm::vec3(std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(), 0.0f));
    const std::string path = (dir / "light.pfm").string();
    ASSERT_TRUE(light.savePFM(path));
    const DrawingLightFrame back = DrawingLightFrame::read(path);
    ASSERT_EQ(back.width(), size_t(w));
    ASSERT_EQ(back.height(), size_t(h));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const glm::vec3 a = light.mean(x, y), b = back.mean(x, y);
        for (int c = 0; c < 3; ++c) ASSERT_EQ(bitsOf(a[c]), bitsOf(b[c])) << x << "," << y;
      }
    }
  }
}

// Any RGBE pixel read, saved and read again is the same value; the file saved again is the same
// bytes. Widths below 8 and above 32767 are written without run-length encoding.
TEST(LightFrame, HdrRoundTripsExactly) {
  TempDir dir;
  std::mt19937 random(5);
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{7, 2}, std::pair{8, 3}, std::pair{300, 20},
                             std::pair{32768, 1}}) {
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
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) ASSERT_EQ(back.mean(x, y), light.mean(x, y)) << x << "," << y;
    }
    ASSERT_TRUE(back.saveHDR(second));
    EXPECT_EQ(readFile(first), readFile(second));
  }
}

// stb_image reads our HDR files to the same values we read, and we read stb_image_write's files
// to the values stb_image reads.
TEST(LightFrame, HdrFilesAgreeWithStbImage) {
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

// netpbm's pamtopfm (both byte orders) is read to sample / maxval, and netpbm's pfmtopam reads
// our PFM to the same 8-bit samples.
TEST(LightFrame, PfmFilesAgreeWithNetpbm) {
  SKIP_WITHOUT_LINUX_TOOLS();
  TempDir dir;
  const int w = 5, h = 3;
  std::string ppm = "P6\n5 3\n255\n";
  for (int i = 0; i < w * h * 3; ++i) ppm.push_back(static_cast<char>(i * 17 % 256));
  std::ofstream(dir / "in.ppm", std::ios::binary) << ppm;
  for (const std::string endian : {"little", "big"}) {
    const ChildResult converted =
        runChild({"sh", "-c", "pamtopfm -endian=" + endian + " " + (dir / "in.ppm").string()});
    ASSERT_EQ(converted.exitStatus, 0) << converted.err;
    const DrawingLightFrame light = DrawingLightFrame::decode(converted.out, "netpbm.pfm");
    ASSERT_EQ(light.width(), size_t(w));
    for (int i = 0; i < w * h; ++i) {
      const glm::vec3 v = light.mean(i % w, i / w);
      for (int c = 0; c < 3; ++c) {
        EXPECT_FLOAT_EQ(v[c], static_cast<unsigned char>(ppm[11 + 3 * i + c]) / 255.0f) << endian;
      }
    }
    const std::string path = (dir / "ours.pfm").string();
    ASSERT_TRUE(light.savePFM(path));
    const ChildResult back = runChild({"sh", "-c", "pfmtopam " + path + " | pamtopnm -plain"});
    ASSERT_EQ(back.exitStatus, 0) << back.err;
    std::istringstream text(back.out);
    std::string magic;
    int bw = 0, bh = 0, maxval = 0;
    text >> magic >> bw >> bh >> maxval;
    ASSERT_EQ(magic, "P3");
    ASSERT_EQ(bw, w);
    ASSERT_EQ(bh, h);
    for (int i = 0; i < w * h * 3; ++i) {
      int sample = -1;
      text >> sample;
      EXPECT_EQ(sample * 255 / maxval, static_cast<unsigned char>(ppm[11 + i])) << i;
    }
  }
  // A grey file ("Pf", as netpbm writes one for a grey picture): each value in all three channels.
  const ChildResult pgm = runChild({"ppmtopgm", (dir / "in.ppm").string()});
  ASSERT_EQ(pgm.exitStatus, 0) << pgm.err;
  ASSERT_EQ(pgm.out.size(), 11u + w * h);
  std::ofstream(dir / "grey.pgm", std::ios::binary) << pgm.out;
  const ChildResult grey = runChild({"pamtopfm", (dir / "grey.pgm").string()});
  ASSERT_EQ(grey.exitStatus, 0) << grey.err;
  ASSERT_EQ(grey.out.substr(0, 2), "Pf");
  const DrawingLightFrame light = DrawingLightFrame::decode(grey.out, "grey.pfm");
  for (int i = 0; i < w * h; ++i) {
    const float value = static_cast<float>(static_cast<unsigned char>(pgm.out[11 + i])) / 255.0f;
    const glm::vec3 v = light.mean(i % w, i / w);
    EXPECT_FLOAT_EQ(v.r, value) << i;
    EXPECT_FLOAT_EQ(v.g, value) << i;
    EXPECT_FLOAT_EQ(v.b, value) << i;
  }
}

// A string literal with its embedded zero bytes.
template <size_t N>
std::string bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

TEST(LightFrame, BadFilesAreRefusedWithTheReason) {
  const std::string floats(12 * 4, '\0');
  const struct {
    std::string bytes;
    std::string reason;
  } cases[] = {
      {"GIF89a", "not a PFM or Radiance HDR file"},
      {"PF\n2 2\n-1.0\n" + floats.substr(0, 47), "truncated raster"},
      {"PF\n2 2\n", "truncated header"},
      // The shortest start that is a PFM file's: "PF" and a space, nothing after.
      {"PF\n", "truncated header"},
      {"Pf ", "truncated header"},
      {"PF\n1 1\n-1.0", "truncated header"},  // no byte ends the scale
      {"PF\n2 x\n-1.0\n" + floats, "bad size in header: \"x\""},
      {"PF\n0 2\n-1.0\n" + floats, "the image has no pixels"},
      {"PF\n2 2\n0\n" + floats, "bad scale in header: \"0\""},
      {"PF\n2 2\nnan\n" + floats, "bad scale in header: \"nan\""},
      {"PF\n100000 100000\n-1.0\n" + floats,
       "the image is too large (100000 x 100000 pixels; at most 2147483647 pixels)"},
      {"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n", "truncated header"},
      {"#?RADIANCE\nFORMAT=32-bit_rle_xyze\n\n-Y 1 +X 1\n\1\1\1\1",
       "pixel format 32-bit_rle_xyze is not read (only 32-bit_rle_rgbe)"},
      {"#?RADIANCE\n\n+X 1 -Y 1\n\1\1\1\1",
       "orientation \"+X 1 -Y 1\" is not read (only -Y H +X W and +Y H +X W)"},
      {"#?RADIANCE\nEXPOSURE=-2\n\n-Y 1 +X 1\n\1\1\1\1", "bad EXPOSURE in header: \"-2\""},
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
  EXPECT_THROW(DrawingLightFrame::read("/nonexistent/light.hdr"), DrawingImageError);
  EXPECT_THROW(DrawingLightFrame::read("/tmp"), DrawingImageError);
}

// A bottom-up file and EXPOSURE lines: the rows land in place and the values are divided by the
// exposure, as the format defines.
TEST(LightFrame, HdrReadsBottomUpRowsAndExposure) {
  const std::string file = std::string("#?RGBE\nEXPOSURE=2\nEXPOSURE=2\n\n+Y 2 +X 1\n") +
                           std::string("\x80\0\0\x81", 4) + std::string("\0\x80\0\x82", 4);
  const DrawingLightFrame light = DrawingLightFrame::decode(file, "light");
  EXPECT_EQ(light.mean(0, 0), glm::vec3(0, 0.5f, 0));  // 128 × 2^(130 − 136) / 4
  EXPECT_EQ(light.mean(0, 1), glm::vec3(0.25f, 0, 0));
}

// Old-style run-length rows: a pixel of 1, 1, 1, E repeats the pixel before it E times, and
// E << 8 times when it follows such a run (E << 16 after two, and so on).
TEST(LightFrame, HdrOldStyleRunsRepeatThePixelBefore) {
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
TEST(LightFrame, HdrRunsAndLiteralsOfOneDecode) {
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

TEST(LightFrame, SavesByExtension) {
  TempDir dir;
  DrawingLightFrame light(3, 2);
  light.addSample(0, 0, glm::vec3(0.5f, 2.0f, 0.0f));
  for (const std::string name : {"a.pfm", "b.HDR", "c.png", "d.Ppm", "e.bmp", "k.JPG", "l.jpeg"}) {
    EXPECT_TRUE(light.save((dir / name).string())) << name;
  }
  for (const std::string name : {"k.JPG", "l.jpeg"}) {  // lossy: near the resolved colour
    const uint32_t pixel = DrawingFrame::read((dir / name).string()).pixelBuffer[0];
    EXPECT_NEAR(static_cast<int>(pixel >> 8 & 0xFF), 0xFF, 8) << name;
  }
  EXPECT_EQ(DrawingLightFrame::read((dir / "a.pfm").string()).mean(0, 0),
            glm::vec3(0.5f, 2.0f, 0.0f));
  EXPECT_EQ(DrawingLightFrame::read((dir / "b.HDR").string()).mean(0, 0),
            glm::vec3(0.5f, 2.0f, 0.0f));
  EXPECT_EQ(DrawingFrame::read((dir / "c.png").string()).pixelBuffer[0], 0xFFBCFF00u);
  EXPECT_EQ(DrawingFrame::read((dir / "d.Ppm").string()).pixelBuffer[0], 0xFFBCFF00u);
  EXPECT_EQ(DrawingFrame::read((dir / "e.bmp").string()).pixelBuffer[0], 0xFFBCFF00u);
  for (const std::string name : {"f.gif", "g", "dir.pfm/h"}) {
    EXPECT_FALSE(light.save((dir / name).string())) << name;
    EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
  }
  EXPECT_FALSE(DrawingLightFrame().save((dir / "empty.pfm").string()));

  // An 8-bit frame saved as PFM holds its pixels' linear light.
  DrawingFrame frame(2, 1);
  frame.setPixelColour(0, 0, 0xFFBC8000u);
  for (const std::string name : {"f.pfm", "f.PNG", "f.ppm", "f.bmp"}) {
    EXPECT_TRUE(frame.save((dir / name).string())) << name;
  }
  const DrawingLightFrame linear = DrawingLightFrame::read((dir / "f.pfm").string());
  EXPECT_NEAR(linear.mean(0, 0).r, 0.5, 0.003);
  EXPECT_NEAR(linear.mean(0, 0).g, 0.2159, 0.001);
  EXPECT_EQ(linear.resolve().pixelBuffer[0], 0xFFBC8000u) << "and back to the same codes";
  EXPECT_EQ(DrawingFrame::read((dir / "f.PNG").string()).pixelBuffer,
            (std::vector<uint32_t>{0xFFBC8000u, 0xFF000000u}));
  EXPECT_FALSE(frame.save((dir / "f.webp").string()));
}

// A save by extension with a mapping that states nothing fails as a save: false, badArgument,
// no file (as it once ended the program from inside the save's no-throw guard).
TEST(LightFrame, SavingWithAMappingThatStatesNothingFailsAsASave) {
  TempDir dir;
  DrawingLightFrame light(2, 2);
  DrawingLightFrame::Resolve look;
  look.display = DrawingLightFrame::DisplayCurve::gamma;
  look.gamma = 0;
  const std::string path = dir / "out.png";
  EXPECT_FALSE(light.save(path, look));
  ASSERT_TRUE(DrawingError::lastFailure().has_value());
  EXPECT_EQ(DrawingError::lastFailure()->code(), DrawingError::Code::badArgument);
  EXPECT_STREQ(DrawingError::lastFailure()->what(),
               (path + ": a display gamma must be a number above 0, not 0").c_str());
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(light.save(path));
}

}  // namespace
