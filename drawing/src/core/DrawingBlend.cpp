// The straight-alpha "over" of one colour onto one pixel.

#include "DrawingBlend.h"

#include <algorithm>
#include <cmath>

namespace {

float channel(uint32_t pixel, int shift) {
  return static_cast<float>(pixel >> shift & 0xFF);
}

}  // namespace

uint32_t DrawingBlend::over(uint32_t under, uint32_t colour, float coverage) {
  // Colour alpha 0x80 at coverage 0.5 gives about 0.25.
  const float alpha = channel(colour, 24) / 255.0f * coverage;
  const auto mix = [&](float top, float bottom) {
    const float value = top * alpha + bottom * (1 - alpha);
    // The clamp keeps each result within one byte, so the shifted channels below cannot overlap.
    return static_cast<uint32_t>(std::lround(std::clamp(value, 0.0f, 255.0f)));
  };
  // Mixing towards 255 gives the union of both alphas: an opaque pixel stays opaque.
  uint32_t result = mix(255.0f, channel(under, 24)) << 24;
  for (const int shift : {16, 8, 0})
    result |= mix(channel(colour, shift), channel(under, shift)) << shift;
  return result;
}
