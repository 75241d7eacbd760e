// Sampling a texture at model coordinates: wrapping, nearest and bilinear.

#include "DrawingTextureSampler.h"

#include <algorithm>
#include <cmath>

namespace {

// A coordinate in 0–1 with the wrap applied: its fraction when repeating, limited to just past
// the edges when clamping (every value beyond samples like the edge, and the arithmetic below
// stays within int).
float prepared(float coordinate, DrawingTextureSampler::Wrap wrap) {
  if (std::isnan(coordinate)) return 0.0f;
  if (wrap == DrawingTextureSampler::Wrap::clamp) return std::clamp(coordinate, -1.0f, 2.0f);
  if (std::isinf(coordinate)) return 0.0f;
  return coordinate - std::floor(coordinate);
}

// Pixel index `i` of a row or column of `size`, wrapped or clamped.
long place(long i, long size, DrawingTextureSampler::Wrap wrap) {
  if (wrap == DrawingTextureSampler::Wrap::clamp) return std::clamp(i, 0L, size - 1);
  i %= size;
  return i < 0 ? i + size : i;
}

// The four pixels (a b above, c d below) blended at (tx, ty) between them, each channel rounded
// once.
uint32_t blend(uint32_t a, uint32_t b, uint32_t c, uint32_t d, float tx, float ty) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const auto channel = [shift](uint32_t pixel) {
      return static_cast<float>(pixel >> shift & 0xFF);
    };
    const float upper = channel(a) + (channel(b) - channel(a)) * tx;
    const float lower = channel(c) + (channel(d) - channel(c)) * tx;
    const float value = upper + (lower - upper) * ty;
    out |= static_cast<uint32_t>(std::clamp(value + 0.5f, 0.0f, 255.0f)) << shift;
  }
  return out;
}

}  // namespace

uint32_t DrawingTextureSampler::sample(const DrawingPixelReadView& texture, float u,
                                       float v) const {
  if (texture.empty()) {
    return 0xFFFFFFFF;
  }
  const long width = static_cast<long>(texture.width), height = static_cast<long>(texture.height);
  // In pixels from the top-left corner.
  const float x = prepared(u, wrap) * static_cast<float>(width);
  // Rows count down from the top; v counts up from the bottom.
  const float y = (1.0f - prepared(v, wrap)) * static_cast<float>(height);
  const auto at = [&](long column, long row) {
    return texture.at(static_cast<size_t>(place(column, width, wrap)),
                      static_cast<size_t>(place(row, height, wrap)));
  };
  if (filter == Filter::nearest) {
    // Pixel k spans [k, k + 1) of u × width, and of v × height counted from the bottom row.
    const long row =
        height - 1 - static_cast<long>(std::floor(prepared(v, wrap) * static_cast<float>(height)));
    return at(static_cast<long>(std::floor(x)), row);
  }
  // The four pixel centres around the point, and its place between them.
  const float left = std::floor(x - 0.5f), top = std::floor(y - 0.5f);
  const float tx = x - 0.5f - left, ty = y - 0.5f - top;
  const long column = static_cast<long>(left), row = static_cast<long>(top);
  return blend(at(column, row), at(column + 1, row), at(column, row + 1), at(column + 1, row + 1),
               tx, ty);
}
