// The light frame's display mapping: the tone curves, the sRGB curve, the display curves and
// stated mappings (a tracer's own output loop reproduced exactly), each against its formula.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "DrawingLightFrame.h"
#include "DrawingUsageError.h"

namespace {

using Curve = DrawingLightFrame::ToneCurve;

// The standard sRGB curve, in double precision, to 8 bits.
int srgbByte(double linear) {
  linear = std::min(1.0, std::max(0.0, linear));
  const double encoded =
      linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  return static_cast<int>(std::lround(255 * encoded));
}

TEST(LightMapping, ResolvesMeansThroughEachToneCurveAsComputedByHand) {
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
TEST(LightMapping, ResolvedValuesFollowTheCurvesFormulas) {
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
    // The curve on its own, one float value at a time: the formula to float precision, 0 for
    // negative values and NaN, 1 for +infinity.
    for (int x = 0; x < 1000; ++x) {
      const float v = static_cast<float>(x) / 250.0f;
      EXPECT_NEAR(DrawingLightFrame::toneMap(v, curve), curveOf(v, curve), 1e-6) << v;
    }
    EXPECT_EQ(DrawingLightFrame::toneMap(-1.0f, curve), 0.0f);
    EXPECT_EQ(DrawingLightFrame::toneMap(std::numeric_limits<float>::quiet_NaN(), curve), 0.0f);
    EXPECT_EQ(DrawingLightFrame::toneMap(std::numeric_limits<float>::infinity(), curve), 1.0f);
  }
}

// The table-driven encoding equals round(255 × sRGB(v)) exactly: at every code's threshold and
// the floats around it, and at a million random values.
TEST(LightMapping, SrgbEncodingIsExact) {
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

// Stated mappings against their formulas written out here, at the exact value where each code
// begins (found by bisecting the doubles with the formula), at the double below it, and at random
// values: the resolve finds codes without working the formula out per pixel, and must agree with
// it everywhere.
TEST(LightMapping, StatedMappingsAgreeWithTheirFormulasAtEveryCodesExactStart) {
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
      // A scale below a half: no value reaches code 1, not even 1 itself.
      {"gamma 2.2, 0.4, nearest", Display::gamma, 2.2, 0.4, 0, 1, Rounding::nearest},
      // A raised low on every path: the default mapping's in all but its low (which must then
      // not be resolved as the default is), the codes' starts (a power), the formula (a
      // square root, linear above, a curve of the caller's below).
      {"sRGB, 255, nearest, low 0.2", Display::srgb, 2.2, 255, 0.2, 1, Rounding::nearest},
      {"gamma 2.2, 255, nearest, low 0.3", Display::gamma, 2.2, 255, 0.3, 1, Rounding::nearest},
      {"gamma 2, 256, down, low 0.25, high 0.999", Display::gamma, 2.0, 256, 0.25, 0.999,
       Rounding::down},
      {"custom cube root, 255, nearest, low 0.15", Display::custom, 3.0, 255, 0.15, 1,
       Rounding::nearest},
  };
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (const Mapping& m : mappings) {
    SCOPED_TRACE(m.name);
    const auto formula = [&](double v) -> uint32_t {
      double shown = m.display == Display::gamma
                         ? (m.gamma == 2.0 ? std::sqrt(v) : std::pow(v, 1.0 / m.gamma))
                     : m.display == Display::srgb   ? srgb(v)
                     : m.display == Display::custom ? std::cbrt(v)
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
    if (m.display == Display::custom) options.custom = [](double v) { return std::cbrt(v); };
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

// Two tracers' own output loops, reproduced by a stated mapping: at every value where the loop's
// code changes, its three neighbours either side in double precision, values past the clamps and
// zero, the picture is exactly the loop's. smallpt writes int(pow(clamp(c), 1 / 2.2) × 255 + .5);
// "Ray Tracing in One Weekend" writes int(256 × clamp(sqrt(c), 0, 0.999)), with its square root
// as gamma 2 or as the caller's own curve.
TEST(LightMapping, AStatedMappingIsATracersOutputLoopAtEveryCodeEdge) {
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
TEST(LightMapping, AMappingThatStatesNothingIsRefused) {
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
  // A custom curve is handed tone-mapped values of 0 to 1: a mean of -0, below 0 or NaN as +0.
  Resolve positive;
  positive.display = DrawingLightFrame::DisplayCurve::custom;
  positive.custom = [](double v) { return v >= 0 && !std::signbit(v) ? 1.0 : 0.0; };
  light.setPixel(0, 0, glm::vec3(-0.0f, -1.0f, std::nanf("")));
  EXPECT_EQ(light.resolve(positive).pixelBuffer[0], 0xFFFFFFFFu);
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

TEST(LightMapping, DisplayCurvesEncodeAsTheirFormulas) {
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
        // Grey light: the same code in each channel, and opaque.
        EXPECT_EQ(picture.pixelBuffer[x], 0xFF000000u | static_cast<uint32_t>(expected) * 0x010101u)
            << values[x];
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

// A pixel whose weights sum to 0 or less is black on every path, whatever its sums (made
// elsewhere and added with addSum).
TEST(LightMapping, APixelWhoseWeightsSumToNoMoreThanZeroIsBlack) {
  DrawingLightFrame light(2, 1);
  light.addSum(0, 0, {1, 2, 3, 0}, 4);
  light.addSum(1, 0, {1, 2, 3, -1}, 4);
  DrawingLightFrame::Resolve gamma, root, linear;
  gamma.display = DrawingLightFrame::DisplayCurve::gamma;  // by the codes' starts
  root.display = DrawingLightFrame::DisplayCurve::gamma;   // by the formula
  root.gamma = 2;
  linear.display = DrawingLightFrame::DisplayCurve::linear;
  for (const DrawingLightFrame::Resolve& options :
       {DrawingLightFrame::Resolve(), gamma, root, linear}) {
    EXPECT_EQ(light.resolve(options).pixelBuffer, (std::vector<uint32_t>{0xFF000000, 0xFF000000}));
  }
  EXPECT_EQ(light.mean(0, 0), glm::vec3(0.0f));
}

// The default mapping encodes the mean as a float (the documented table); any stated mapping,
// even one with the same formula, works in double precision. Where a double mean just below a
// code's edge rounds to a float at or past it, the two differ by that one code.
TEST(LightMapping, TheDefaultMappingEncodesTheFloatMeanAndAStatedOneTheDouble) {
  DrawingLightFrame::Resolve
      stated;  // the default formula, stated: a range end past 1 changes no value
  stated.high = std::nextafter(1.0, 2.0);
  int found = 0;
  for (int k = 1; k < 256; ++k) {
    double low = 0, high = 1;  // where round(255 x sRGB(v)) reaches k, in double
    for (int i = 0; i < 200; ++i) {
      const double middle = (low + high) / 2;
      (srgbByte(middle) >= k ? high : low) = middle;
    }
    const double below = low;  // the largest double found whose code is k - 1
    if (srgbByte(below) != k - 1 || DrawingLightFrame::encodeSrgb(static_cast<float>(below)) != k)
      continue;
    DrawingLightFrame light(1, 1);
    light.addSample(0, 0, glm::dvec3(below, 0, 0));
    EXPECT_EQ(light.resolve().pixelBuffer[0] >> 16 & 0xFF, uint32_t(k)) << k;
    EXPECT_EQ(light.resolve(stated).pixelBuffer[0] >> 16 & 0xFF, uint32_t(k - 1)) << k;
    ++found;
  }
  EXPECT_GT(found, 20);
}

// A thread that resolves many mappings one after another (a tiled renderer, an image viewer's
// settings) gets each one's own picture: one that differs from the last only in its gamma, scale,
// range, rounding or display curve is the picture a thread that never resolved before gives.
TEST(LightMapping, EachMappingInTurnOnOneThreadIsItsOwn) {
  using Resolve = DrawingLightFrame::Resolve;
  using Display = DrawingLightFrame::DisplayCurve;
  DrawingLightFrame light(1024, 1);
  for (size_t x = 0; x < 1024; ++x)
    light.addSample(x, 0, glm::dvec3(static_cast<double>(x) / 1023.0));
  Resolve mapping;
  mapping.display = Display::gamma;
  mapping.gamma = 2.2;
  std::vector<std::pair<const char*, Resolve>> turns = {{"gamma 2.2", mapping}};
  const auto change = [&](const char* name, auto&& edit) {
    edit(mapping);
    turns.emplace_back(name, mapping);
  };
  change("then gamma 1.8", [](Resolve& m) { m.gamma = 1.8; });
  change("then scale 200", [](Resolve& m) { m.scale = 200; });
  change("then low 0.2", [](Resolve& m) { m.low = 0.2; });
  change("then high 0.7", [](Resolve& m) { m.high = 0.7; });
  change("then rounding down", [](Resolve& m) { m.rounding = DrawingLightFrame::Rounding::down; });
  change("then sRGB", [](Resolve& m) { m.display = Display::srgb; });
  for (const auto& turn : turns) {
    SCOPED_TRACE(turn.first);
    const Resolve& options = turn.second;
    std::vector<uint32_t> alone;
    std::thread([&] { alone = light.resolve(options).pixelBuffer; }).join();
    EXPECT_EQ(light.resolve(options).pixelBuffer, alone);
  }
}

}  // namespace
