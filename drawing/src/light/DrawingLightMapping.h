#pragma once

// How a light frame's sums become opaque 8-bit pixels, a run of pixels at a time: each mean
// times the exposure, through the tone curve and the display curve, to its codes. The default
// sRGB mapping goes by a table (a pixel's lanes at once where SSE2 is there); every stated
// mapping is worked out in double precision, as a tracer's own output loop does.

#include <cstddef>
#include <cstdint>

#include "DrawingLightFrame.h"

class DrawingLightMapping {
 public:
  // `count` pixels' sums into `pixels`. Throws DrawingUsageError (badArgument) for options that
  // state no mapping, before anything is written.
  static void resolve(const DrawingLightFrame::Sum* sums, size_t count, uint32_t* pixels,
                      const DrawingLightFrame::Resolve& options);
  // Throws DrawingUsageError (badArgument) for options that state no mapping.
  static void check(const DrawingLightFrame::Resolve& options);
  // One value at a time, as DrawingLightFrame documents them.
  static float toneMap(float value, DrawingLightFrame::ToneCurve curve);
  static uint8_t encodeSrgb(float linear);
};
