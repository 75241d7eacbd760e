// The frame that accumulates light: sums from many threads and from elsewhere, means and counts,
// resolving into views and parts, reading by content and saving by extension. Its mapping to
// 8-bit pixels and its two file formats have suites of their own.

#include <gtest/gtest.h>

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

#include "CoutCapture.h"
#include "DrawingImageError.h"
#include "DrawingLightFrame.h"
#include "DrawingUsageError.h"
#include "TempDir.h"
#include "TestFiles.h"

namespace {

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
  // Nor past the bottom edge, where no pixel is kept at all.
  EXPECT_EQ(light.samples(0, 2), 0u);
  EXPECT_EQ(light.sum(0, 2).weight, 0.0);
  EXPECT_EQ(light.mean(0, 2), glm::vec3(0));
  EXPECT_EQ(light.preciseMean(0, 2), glm::dvec3(0));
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

// What is neither file is refused, as are a missing file and a directory.
TEST(LightFrame, ReadsOnlyLightFiles) {
  try {
    DrawingLightFrame::decode("GIF89a", "light");
    ADD_FAILURE() << "a GIF accepted";
  } catch (const DrawingImageError& error) {
    EXPECT_STREQ(error.what(), "light: not a PFM or Radiance HDR file");
  }
  EXPECT_THROW(DrawingLightFrame::read("/nonexistent/light.hdr"), DrawingImageError);
  EXPECT_THROW(DrawingLightFrame::read("/tmp"), DrawingImageError);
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
  // Every pixel read is one sample of weight 1; those no sample reached hold no light in the
  // files (not the 0 / 0 of their sums).
  for (const std::string name : {"a.pfm", "b.HDR"}) {
    const DrawingLightFrame back = DrawingLightFrame::read((dir / name).string());
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(back.samples(i % 3, i / 3), 1u) << name << i;
      EXPECT_EQ(back.sum(i % 3, i / 3).weight, 1.0) << name << i;
      if (i > 0) {
        EXPECT_EQ(back.mean(i % 3, i / 3), glm::vec3(0)) << name << i;
      }
    }
  }
  EXPECT_EQ(DrawingFrame::read((dir / "c.png").string()).pixelBuffer[0], 0xFFBCFF00u);
  EXPECT_EQ(DrawingFrame::read((dir / "d.Ppm").string()).pixelBuffer[0], 0xFFBCFF00u);
  EXPECT_EQ(DrawingFrame::read((dir / "e.bmp").string()).pixelBuffer[0], 0xFFBCFF00u);
  for (const std::string name : {"f.gif", "g", "dir.pfm/h"}) {
    EXPECT_FALSE(light.save((dir / name).string())) << name;
    EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
  }
  EXPECT_FALSE(DrawingLightFrame().save((dir / "empty.pfm").string()));
  // Where the file cannot be made, every light save fails and says why.
  const std::string missing = (dir / "missing").string();
  const std::pair<const char*, bool (*)(const DrawingLightFrame&, const std::string&)> saves[] = {
      {"i.pfm", [](const DrawingLightFrame& l, const std::string& f) { return l.save(f); }},
      {"i.hdr", [](const DrawingLightFrame& l, const std::string& f) { return l.save(f); }},
      {"i.png", [](const DrawingLightFrame& l, const std::string& f) { return l.save(f); }},
      {"savePFM", [](const DrawingLightFrame& l, const std::string& f) { return l.savePFM(f); }},
      {"saveHDR", [](const DrawingLightFrame& l, const std::string& f) { return l.saveHDR(f); }},
      {"saveFilm", [](const DrawingLightFrame& l, const std::string& f) { return l.saveFilm(f); }},
  };
  for (const auto& [name, save] : saves) {
    EXPECT_FALSE(save(light, missing + "/" + name)) << name;
    ASSERT_TRUE(DrawingError::lastFailure().has_value()) << name;
    EXPECT_EQ(DrawingError::lastFailure()->file(), missing + "/" + name);
  }
  // And where the device is full: the writes or the close fail, and the save says so.
  if (std::filesystem::exists("/dev/full")) {
    for (const auto& [name, save] : saves) {
      if (std::string(name).rfind("save", 0) == 0) {
        EXPECT_FALSE(save(light, "/dev/full")) << name;
      }
    }
  }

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
