#pragma once

// The one straight-alpha "over" every blended drawing uses (the canvas's smooth lines, copies
// and text): a colour over the pixel under it by the colour's alpha times a coverage.

#include <cstdint>

struct DrawingBlend {
  // `colour` over `under` by the colour's alpha times `coverage` (0–1): each channel
  // round(c × a + u × (1 − a)); the alpha is the union's, a + u_alpha × (1 − a).
  static uint32_t over(uint32_t under, uint32_t colour, float coverage);
};
