#pragma once

// The one rule by which every reader widens a sample of 0..maximum to 8 bits: rounded to the
// nearest (a 5-bit 24 is 197, a 16-bit 32768 is 128), so that the same colour stored at any
// width reads back as the same 8-bit value in every format.

#include <cstdint>

struct DrawingSampleScale {
  // `value` of 0..`maximum` (`maximum` at least 1) as 0..255.
  static uint32_t toEightBits(uint64_t value, uint64_t maximum) {
    return static_cast<uint32_t>((value * 255 + maximum / 2) / maximum);
  }
};
