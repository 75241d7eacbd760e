// Resolving a light frame's sums into 8-bit pixels: the exposure, the tone curves, the display
// curves (the default sRGB one by a table, every stated one in double precision) and the codes.

#include "DrawingLightMapping.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// The default mapping's loop takes four lanes at a time by SSE2 where the machine has it, else one
// channel at a time (the browser's build); the tests build the second here too, with
// DRAWING_LIGHT_ONE_LANE, to run it on this machine.
#if defined(__SSE2__) && !defined(DRAWING_LIGHT_ONE_LANE)
#define DRAWING_LIGHT_SSE2 1
#include <emmintrin.h>
#endif

#include "Colour.h"
#include "DrawingError.h"
#include "DrawingUsageError.h"

namespace {

using Sum = DrawingLightFrame::Sum;

// The 8-bit sRGB encoding without a power function. `thresholds[k]` is the least float that
// encodes to k or more (found in double precision, then to the float). The range 0–1 is cut into
// 65536 equal steps; since that is a power of two, v × 65536 is exact and its integer part is
// exactly the step that v lies in. Steps are narrower than the gap between two thresholds, so a
// step holds at most one: a value's code is the code at its step's start, plus one when it
// lies at or past the threshold inside the step (+infinity where there is none).
struct SrgbTable {
  static constexpr int kSteps = 65536;
  std::vector<uint8_t> start;
  std::vector<float> inside;

  SrgbTable() : start(kSteps + 1), inside(kSteps + 1) {
    std::array<float, 257> thresholds;
    thresholds[0] = -std::numeric_limits<float>::infinity();
    thresholds[256] = std::numeric_limits<float>::infinity();
    for (int k = 1; k < 256; ++k) {
      // The linear value where the curve crosses k − 0.5, found in double, then moved to the
      // least float that rounds to k.
      double low = 0, high = 1;
      for (int i = 0; i < 100; ++i) {
        const double middle = (low + high) / 2;
        (Colour::srgbFromLinear(middle) * 255 >= k - 0.5 ? high : low) = middle;
      }
      float t = static_cast<float>(high);
      while (Colour::srgbFromLinear(std::nextafter(t, 0.0f)) * 255 >= k - 0.5)
        t = std::nextafter(t, 0.0f);
      while (Colour::srgbFromLinear(t) * 255 < k - 0.5) t = std::nextafter(t, 2.0f);
      thresholds[k] = t;
    }
    int code = 0;
    for (int i = 0; i <= kSteps; ++i) {
      const float value = static_cast<float>(i) / kSteps;
      while (code < 255 && value >= thresholds[code + 1]) ++code;
      start[i] = static_cast<uint8_t>(code);
      inside[i] = thresholds[code + 1];
    }
  }

  // `value` already in 0–1.
  uint32_t encode(float value) const {
    const auto step = static_cast<uint32_t>(value * kSteps);
    return start[step] + (value >= inside[step]);
  }
};

const SrgbTable& srgbTable() {
  static const SrgbTable table;
  return table;
}

// The tone curves on a value known to be finite and not negative; the result is in 0–1.
inline float clampCurve(float v) {
  return std::min(v, 1.0f);
}
inline float reinhardCurve(float v) {
  return v / (1.0f + v);
}
inline float filmicCurve(float v) {
  return std::min(1.0f, v * (2.51f * v + 0.03f) / (v * (2.43f * v + 0.59f) + 0.14f));
}

// Values past this are 1 on every curve (and keep the curves' arithmetic finite).
constexpr float kLargest = 1e18f;

#ifdef DRAWING_LIGHT_SSE2
// One pixel's four lanes (red, green, blue sums and the count) at a time: the mean times the
// exposure, negative values and NaN to 0 (max returns its second operand for NaN), the curve,
// then the three codes from the table.
inline __m128 clampCurve4(__m128 v) {
  return _mm_min_ps(v, _mm_set1_ps(1.0f));
}
inline __m128 reinhardCurve4(__m128 v) {
  return _mm_div_ps(v, _mm_add_ps(_mm_set1_ps(1.0f), v));
}
inline __m128 filmicCurve4(__m128 v) {
  const __m128 top =
      _mm_mul_ps(v, _mm_add_ps(_mm_mul_ps(_mm_set1_ps(2.51f), v), _mm_set1_ps(0.03f)));
  const __m128 bottom =
      _mm_add_ps(_mm_mul_ps(v, _mm_add_ps(_mm_mul_ps(_mm_set1_ps(2.43f), v), _mm_set1_ps(0.59f))),
                 _mm_set1_ps(0.14f));
  return _mm_min_ps(_mm_set1_ps(1.0f), _mm_div_ps(top, bottom));
}

template <__m128 (*Curve)(__m128)>
void resolveWith(const Sum* sums, size_t count, float exposure, uint32_t* pixels) {
  const SrgbTable& table = srgbTable();
  const __m128 zero = _mm_setzero_ps(), largest = _mm_set1_ps(kLargest);
  for (size_t i = 0; i < count; ++i) {
    const Sum& sum = sums[i];
    const double scale = sum.weight > 0 ? exposure / sum.weight : 0.0;
    const __m128 mean =
        _mm_set_ps(0.0f, static_cast<float>(sum.blue * scale),
                   static_cast<float>(sum.green * scale), static_cast<float>(sum.red * scale));
    __m128 v = _mm_min_ps(_mm_max_ps(mean, zero), largest);
    v = Curve(v);
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, v);
    pixels[i] = 0xFF000000u | table.encode(lanes[0]) << 16 | table.encode(lanes[1]) << 8 |
                table.encode(lanes[2]);
  }
}
#define DRAWING_CURVE(name) name##Curve4
#else
template <float (*Curve)(float)>
void resolveWith(const Sum* sums, size_t count, float exposure, uint32_t* pixels) {
  const SrgbTable& table = srgbTable();
  for (size_t i = 0; i < count; ++i) {
    const Sum& sum = sums[i];
    const double scale = sum.weight > 0 ? exposure / sum.weight : 0.0;
    const std::array<double, 3> channels = {sum.red, sum.green, sum.blue};
    uint32_t pixel = 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
      float v = static_cast<float>(channels[static_cast<size_t>(c)] * scale);
      v = v > 0 ? std::min(v, kLargest) : 0.0f;  // negative values and NaN to 0
      pixel |= table.encode(Curve(v)) << (16 - 8 * c);
    }
    pixels[i] = pixel;
  }
}
#define DRAWING_CURVE(name) name##Curve
#endif

// A pixel's channel, times its scale (exposure over the sum of weights), through the tone curve:
// 0 to 1, in double precision.
double toneMapped(double value, double scale, DrawingLightFrame::ToneCurve curve) {
  using Curve = DrawingLightFrame::ToneCurve;
  double v = value * scale;
  v = v > 0 ? std::min(v, static_cast<double>(kLargest)) : 0.0;  // negative values and NaN
  switch (curve) {
    case Curve::reinhard:
      return v / (1 + v);
    case Curve::filmic:
      return std::min(1.0, v * (2.51 * v + 0.03) / (v * (2.43 * v + 0.59) + 0.14));
    case Curve::clamp:
      break;
  }
  return std::min(v, 1.0);
}

// A tone-mapped value's code by a stated mapping: the display curve, the range, the scale and the
// rounding, in double precision as a tracer's own output loop works it out. The options are
// copied in once, for a loop over many values.
class StatedMapping {
 public:
  explicit StatedMapping(const DrawingLightFrame::Resolve& options)
      : display_(options.display),
        squareRoot_(options.display == DrawingLightFrame::DisplayCurve::gamma &&
                    options.gamma == 2.0),
        inverseGamma_(1.0 / options.gamma),
        low_(options.low),
        high_(options.high),
        scale_(options.scale),
        half_(options.rounding == DrawingLightFrame::Rounding::down ? 0.0 : 0.5),
        custom_(&options.custom) {}

  uint32_t operator()(double v) const {
    using Display = DrawingLightFrame::DisplayCurve;
    switch (display_) {
      case Display::gamma:
        v = squareRoot_ ? std::sqrt(v) : std::pow(v, inverseGamma_);
        break;
      case Display::srgb:
        v = Colour::srgbFromLinear(v);
        break;
      case Display::custom:
        v = (*custom_)(v);
        break;
      case Display::linear:
        break;
    }
    // NaN from a custom curve counts as low.
    v = v > low_ ? std::min(v, high_) : low_;
    // The roundings tracers write their pictures with, on purpose (halves up, or down).
    const double scaled = v * scale_ + half_;
    return static_cast<uint32_t>(scaled > 0 ? std::min(scaled, 255.0) : 0.0);
  }

 private:
  DrawingLightFrame::DisplayCurve display_;
  bool squareRoot_;
  double inverseGamma_, low_, high_, scale_, half_;
  const std::function<double(double)>* custom_;
};

// Where each code of a stated mapping without a custom curve begins: start[k] is the smallest
// tone-mapped value whose code is k or more (-infinity when 0 has it already, +infinity when not
// even 1 reaches it). Every such mapping rises with its value, so a value's code is the number of
// starts at or below it: the formula's own code, found without working the formula out. Each start
// is found by bisecting the doubles of 0 to 1 with the formula itself. To find a value's code
// quickly, the values 2^-64 to 1 are cut into 256 steps an octave (by the double's exponent and
// its top mantissa bits), each with the code of its lowest value; from there, a value is at most
// a start or two further along.
struct CodeStarts {
  static constexpr int kOctaves = 64, kStepBits = 8;
  static constexpr size_t kSteps = (size_t{kOctaves} << kStepBits) + 1;  // and 1.0's own
  std::array<double, 257> start{};  // start[256] is +infinity (no code is 256), to end every scan
  std::array<uint8_t, kSteps> stepCode{};

  static uint64_t bitsOf(double v) {
    uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
  }
  static double valueOf(uint64_t b) {
    double v = 0;
    std::memcpy(&v, &b, sizeof v);
    return v;
  }
  // The step a value of 0 to 1 falls in: 0 for values below 2^-64.
  static size_t stepOf(double v) {
    const uint64_t b = bitsOf(v);
    const int exponent = static_cast<int>(b >> 52) - 1023;
    if (exponent < -kOctaves) return 0;
    return (static_cast<size_t>(exponent + kOctaves) << kStepBits) |
           static_cast<size_t>(b >> (52 - kStepBits) & ((1u << kStepBits) - 1));
  }

  explicit CodeStarts(const DrawingLightFrame::Resolve& options) {
    const StatedMapping codeOf(options);
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    start[0] = -kInfinity;
    for (uint32_t k = 1; k <= 256; ++k) {
      if (codeOf(0.0) >= k) {
        start[k] = -kInfinity;
      } else if (codeOf(1.0) < k) {
        start[k] = kInfinity;
      } else {
        uint64_t below = bitsOf(0.0), at = bitsOf(1.0);  // code(below) < k <= code(at)
        while (at - below > 1) {
          const uint64_t middle = below + (at - below) / 2;
          (codeOf(valueOf(middle)) >= k ? at : below) = middle;
        }
        start[k] = valueOf(at);
      }
    }
    uint32_t code = 0;
    while (code < 255 && start[code + 1] <= 0.0) ++code;
    stepCode[0] = static_cast<uint8_t>(code);
    for (size_t step = 1; step < kSteps; ++step) {
      // The step's lowest value: its exponent and top mantissa bits, the rest 0.
      const double lowest = valueOf(
          static_cast<uint64_t>(step + (size_t{1023 - kOctaves} << kStepBits)) << (52 - kStepBits));
      while (code < 255 && start[code + 1] <= lowest) ++code;
      stepCode[step] = static_cast<uint8_t>(code);
    }
  }

  uint32_t code(double v) const {
    uint32_t k = stepCode[stepOf(v)];
    while (start[k + 1] <= v) ++k;
    return k;
  }
};

// The starts of the mapping last resolved with on this thread, worked out again only when the
// mapping changes (a tiled renderer resolves tile after tile with the same one).
const CodeStarts& startsFor(const DrawingLightFrame::Resolve& options) {
  struct Cached {
    DrawingLightFrame::DisplayCurve display;
    double gamma, scale, low, high;
    DrawingLightFrame::Rounding rounding;
    std::optional<CodeStarts> starts;
  };
  thread_local Cached cached{};
  if (!cached.starts || cached.display != options.display || cached.gamma != options.gamma ||
      cached.scale != options.scale || cached.low != options.low || cached.high != options.high ||
      cached.rounding != options.rounding) {
    cached = {options.display, options.gamma,    options.scale,      options.low,
              options.high,    options.rounding, CodeStarts(options)};
  }
  return *cached.starts;
}

// Each pixel's channels, tone-mapped in double precision, to their codes by `code`.
template <typename Code>
void resolveEach(const Sum* sums, size_t count, const DrawingLightFrame::Resolve& options,
                 uint32_t* pixels, Code code) {
  const auto curve = options.curve;
  const double exposure = options.exposure;
  for (size_t i = 0; i < count; ++i) {
    const Sum& sum = sums[i];
    const double scale = sum.weight > 0 ? exposure / sum.weight : 0.0;
    pixels[i] = 0xFF000000u | code(toneMapped(sum.red, scale, curve)) << 16 |
                code(toneMapped(sum.green, scale, curve)) << 8 |
                code(toneMapped(sum.blue, scale, curve));
  }
}

// Every mapping but the default sRGB one: each channel's tone-mapped value in double precision,
// then its code: by the starts of the codes where the display curve is a power function (a
// gamma other than 2, sRGB), by the formula itself where it is cheaper than that (linear, a
// square root) or the caller's (custom).
void resolveForDisplay(const Sum* sums, size_t count, const DrawingLightFrame::Resolve& options,
                       uint32_t* pixels) {
  using Display = DrawingLightFrame::DisplayCurve;
  if (options.display == Display::srgb ||
      (options.display == Display::gamma && options.gamma != 2.0)) {
    const CodeStarts& starts = startsFor(options);
    resolveEach(sums, count, options, pixels, [&](double v) { return starts.code(v); });
  } else {
    resolveEach(sums, count, options, pixels, StatedMapping(options));
  }
}

// Whether the options ask for the default mapping (sRGB, round(255 × v) over 0–1).
bool defaultMapping(const DrawingLightFrame::Resolve& options) {
  return options.display == DrawingLightFrame::DisplayCurve::srgb && options.scale == 255 &&
         options.rounding == DrawingLightFrame::Rounding::nearest && options.low == 0 &&
         options.high == 1;
}

// Throws DrawingUsageError (badArgument) for options that state no mapping.
void checkMapping(const DrawingLightFrame::Resolve& options) {
  using Display = DrawingLightFrame::DisplayCurve;
  const auto number = [](double value) {
    std::ostringstream text;
    text << value;
    return text.str();
  };
  const auto refuse = [](const std::string& reason) {
    DrawingUsageError::reject("DrawingLightFrame", reason, DrawingError::Code::badArgument);
  };
  if (options.display == Display::gamma && !(options.gamma > 0 && std::isfinite(options.gamma))) {
    refuse("a display gamma must be a number above 0, not " + number(options.gamma));
  }
  if (!(options.scale > 0 && std::isfinite(options.scale))) {
    refuse("a display scale must be a number above 0, not " + number(options.scale));
  }
  if (!(std::isfinite(options.low) && std::isfinite(options.high) && options.low <= options.high)) {
    refuse("a display range must be finite, low <= high, not " + number(options.low) + " to " +
           number(options.high));
  }
  if (options.display == Display::custom && !options.custom) {
    refuse("a custom display curve needs its function");
  }
}

}  // namespace

void DrawingLightMapping::check(const DrawingLightFrame::Resolve& options) {
  checkMapping(options);
}

void DrawingLightMapping::resolve(const Sum* sums, size_t count, uint32_t* pixels,
                                  const DrawingLightFrame::Resolve& options) {
  using ToneCurve = DrawingLightFrame::ToneCurve;
  checkMapping(options);
  if (!defaultMapping(options)) return resolveForDisplay(sums, count, options, pixels);
  switch (options.curve) {
    case ToneCurve::reinhard:
      return resolveWith<DRAWING_CURVE(reinhard)>(sums, count, options.exposure, pixels);
    case ToneCurve::filmic:
      return resolveWith<DRAWING_CURVE(filmic)>(sums, count, options.exposure, pixels);
    case ToneCurve::clamp:
      break;
  }
  resolveWith<DRAWING_CURVE(clamp)>(sums, count, options.exposure, pixels);
}

float DrawingLightMapping::toneMap(float value, DrawingLightFrame::ToneCurve curve) {
  using ToneCurve = DrawingLightFrame::ToneCurve;
  const float v = value > 0 ? std::min(value, kLargest) : 0.0f;
  switch (curve) {
    case ToneCurve::reinhard:
      return reinhardCurve(v);
    case ToneCurve::filmic:
      return filmicCurve(v);
    case ToneCurve::clamp:
      break;
  }
  return clampCurve(v);
}

uint8_t DrawingLightMapping::encodeSrgb(float linear) {
  const float v = linear > 0 ? std::min(linear, 1.0f) : 0.0f;
  return static_cast<uint8_t>(srgbTable().encode(v));
}
