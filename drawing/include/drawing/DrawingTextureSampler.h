#pragma once

// Samples a texture (a view: a DrawingFrame passed as it is) at the coordinates a renderer gets
// from a model: u across from the left edge and v up from the bottom edge (the OBJ convention),
// both 0–1 over the whole picture, pixel centres at (i + 0.5) / size. Outside 0–1 the texture
// repeats (wrap) or its edge pixels extend (clamp). Nearest takes the pixel the point falls in;
// bilinear blends the four pixels around it, each channel (alpha too), rounded to 8 bits.

#include <cstdint>

#include "DrawingPixelView.h"
#include "TexturePoint.h"

class DrawingTextureSampler {
 public:
  enum class Wrap { repeat, clamp };
  enum class Filter { nearest, bilinear };

  Wrap wrap = Wrap::repeat;
  Filter filter = Filter::bilinear;

  DrawingTextureSampler() = default;
  DrawingTextureSampler(Wrap wrapMode, Filter filterMode) : wrap(wrapMode), filter(filterMode) {}

  // The texture's colour at (u, v): 0xFFFFFFFF for an empty texture; a NaN coordinate counts
  // as 0. Never prints.
  uint32_t sample(const DrawingPixelReadView& texture, float u, float v) const;
  // The same with the point's x as u and y as v.
  uint32_t sample(const DrawingPixelReadView& texture, const TexturePoint& uv) const {
    return sample(texture, uv.x, uv.y);
  }
};
