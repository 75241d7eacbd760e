// Drawing on a view: fills, lines, rectangles, circles, triangles and copies, clipped to it.

#include "DrawingCanvas.h"

#include "DrawingBlend.h"
#include "DrawingUsageError.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

constexpr float kSubPixels = 256.0f;
// Corners beyond this many pixels from the origin are not drawn: it keeps every edge product of
// the triangle fill inside 64 bits.
constexpr float kLargestCoordinate = 1 << 20;
// Circles with a larger radius draw nothing: the outline is walked whole, clipped pixel by pixel.
constexpr int kLargestRadius = 1 << 20;

__extension__ typedef __int128 Wide;

// floor(numerator / denominator) for a positive denominator.
int64_t floorDivide(Wide numerator, int64_t denominator) {
  Wide quotient = numerator / denominator;
  if (numerator % denominator != 0 && numerator < 0) --quotient;
  return static_cast<int64_t>(quotient);
}

uint32_t channel(uint32_t colour, int shift) {
  return colour >> shift & 0xFF;
}

}  // namespace

DrawingCanvas::DrawingCanvas(const DrawingPixelView& target, DrawingDepthBuffer& depth)
    : target_(target), depth_(&depth) {
  if (depth.width() != target.width || depth.height() != target.height) {
    DrawingUsageError::reject("DrawingCanvas",
                              "a depth buffer of " + std::to_string(depth.width()) + " x " +
                                  std::to_string(depth.height()) + " for a view of " +
                                  std::to_string(target.width) + " x " +
                                  std::to_string(target.height),
                              DrawingError::Code::sizeMismatch);
  }
}

void DrawingCanvas::fill(uint32_t colour) {
  for (size_t y = 0; y < target_.height; ++y) {
    std::fill(target_.row(y), target_.row(y) + target_.width, colour);
  }
}

void DrawingCanvas::span(int64_t y, int64_t x0, int64_t x1, uint32_t colour) const {
  if (y < 0 || y >= static_cast<int64_t>(target_.height)) return;
  x0 = std::max<int64_t>(x0, 0);
  x1 = std::min<int64_t>(x1, static_cast<int64_t>(target_.width) - 1);
  if (x0 > x1) return;
  uint32_t* row = target_.row(static_cast<size_t>(y));
  std::fill(row + x0, row + x1 + 1, colour);
}

void DrawingCanvas::line(int x0, int y0, int x1, int y1, uint32_t colour) {
  if (target_.empty()) return;
  // Walk the major axis; `major`/`minor` say which of x and y each is.
  const bool steep =
      std::abs(static_cast<int64_t>(y1) - y0) > std::abs(static_cast<int64_t>(x1) - x0);
  int64_t a0 = steep ? y0 : x0, b0 = steep ? x0 : y0, a1 = steep ? y1 : x1, b1 = steep ? x1 : y1;
  if (a0 > a1) {
    std::swap(a0, a1);
    std::swap(b0, b1);
  }
  const int64_t majorSize = static_cast<int64_t>(steep ? target_.height : target_.width);
  const int64_t da = a1 - a0, db = b1 - b0;
  const int64_t first = std::max<int64_t>(a0, 0), last = std::min<int64_t>(a1, majorSize - 1);
  if (first > last) return;
  if (da == 0) {
    plot(x0, y0, colour);
    return;
  }
  // At major coordinate a the minor one is b0 + floor((2 (a - a0) db + da) / 2 da): the nearest
  // to the exact line, a tie rounding up. `rest` is what the division leaves, kept in [0, 2 da).
  const Wide numerator = static_cast<Wide>(2) * (first - a0) * db + da;
  int64_t b = b0 + floorDivide(numerator, 2 * da);
  int64_t rest = static_cast<int64_t>(numerator - static_cast<Wide>(b - b0) * 2 * da);
  for (int64_t a = first; a <= last; ++a) {
    if (steep) {
      plot(b, a, colour);
    } else {
      plot(a, b, colour);
    }
    rest += 2 * db;
    if (rest >= 2 * da) {
      rest -= 2 * da;
      ++b;
    } else if (rest < 0) {
      rest += 2 * da;
      --b;
    }
  }
}

void DrawingCanvas::smoothLine(float x0, float y0, float x1, float y1, uint32_t colour) {
  if (target_.empty() || !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) ||
      !std::isfinite(y1)) {
    return;
  }
  const bool steep = std::abs(y1 - y0) > std::abs(x1 - x0);
  double a0 = steep ? y0 : x0, b0 = steep ? x0 : y0, a1 = steep ? y1 : x1, b1 = steep ? x1 : y1;
  if (a0 > a1) {
    std::swap(a0, a1);
    std::swap(b0, b1);
  }
  const double majorSize = static_cast<double>(steep ? target_.height : target_.width);
  const double minorSize = static_cast<double>(steep ? target_.width : target_.height);
  const double gradient = a1 > a0 ? (b1 - b0) / (a1 - a0) : 0.0;
  // The columns (rows when steep) whose centres lie between the ends.
  const double first = std::max(std::ceil(a0 - 0.5), 0.0);
  const double last = std::min(std::floor(a1 - 0.5), majorSize - 1);
  if (first > last) return;  // both are inside the view from here on
  for (auto major = static_cast<int64_t>(first); major <= static_cast<int64_t>(last); ++major) {
    // Where the line crosses this column, in the minor axis's pixel indices.
    const double at = b0 + (static_cast<double>(major) + 0.5 - a0) * gradient - 0.5;
    if (at < -1 || at >= minorSize) continue;
    const double below = std::floor(at);
    const float share = static_cast<float>(at - below);
    const auto minor = static_cast<int64_t>(below);
    if (steep) {
      blend(minor, major, colour, 1 - share);
      blend(minor + 1, major, colour, share);
    } else {
      blend(major, minor, colour, 1 - share);
      blend(major, minor + 1, colour, share);
    }
  }
}

void DrawingCanvas::blend(int64_t x, int64_t y, uint32_t colour, float coverage) const {
  if (x < 0 || y < 0 || x >= static_cast<int64_t>(target_.width) ||
      y >= static_cast<int64_t>(target_.height)) {
    return;
  }
  uint32_t& pixel = target_.at(static_cast<size_t>(x), static_cast<size_t>(y));
  pixel = blendOver(pixel, colour, coverage);
}

uint32_t DrawingCanvas::blendOver(uint32_t under, uint32_t colour, float coverage) {
  return DrawingBlend::over(under, colour, coverage);
}

void DrawingCanvas::rectangle(int x, int y, int width, int height, uint32_t colour) {
  if (width <= 0 || height <= 0) return;
  const int64_t right = static_cast<int64_t>(x) + width - 1,
                bottom = static_cast<int64_t>(y) + height - 1;
  span(y, x, right, colour);
  span(bottom, x, right, colour);
  for (int64_t row = static_cast<int64_t>(y) + 1; row < bottom; ++row) {
    if (row < 0) {
      row = -1;  // the next row is the first one inside
      continue;
    }
    if (row >= static_cast<int64_t>(target_.height)) break;
    plot(x, row, colour);
    plot(right, row, colour);
  }
}

void DrawingCanvas::fillRectangle(int x, int y, int width, int height, uint32_t colour) {
  if (width <= 0 || height <= 0) return;
  const int64_t top = std::max<int64_t>(y, 0);
  const int64_t bottom =
      std::min<int64_t>(static_cast<int64_t>(y) + height, static_cast<int64_t>(target_.height));
  for (int64_t row = top; row < bottom; ++row) {
    span(row, x, static_cast<int64_t>(x) + width - 1, colour);
  }
}

void DrawingCanvas::circle(int x, int y, int radius, uint32_t colour) {
  if (radius < 0 || radius > kLargestRadius) return;
  const int64_t cx = x, cy = y, r2 = static_cast<int64_t>(radius) * radius;
  int64_t across = 0, up = radius;
  while (across <= up) {
    for (const int64_t sx : {-1, 1}) {
      for (const int64_t sy : {-1, 1}) {
        plot(cx + sx * across, cy + sy * up, colour);
        plot(cx + sx * up, cy + sy * across, colour);
      }
    }
    // Keep the row while the midpoint between it and the next one down lies inside the circle.
    const int64_t next = across + 1;
    if (4 * next * next + (2 * up - 1) * (2 * up - 1) - 4 * r2 >= 0) --up;
    across = next;
  }
}

void DrawingCanvas::fillCircle(int x, int y, int radius, uint32_t colour) {
  if (radius < 0 || radius > kLargestRadius) return;
  const int64_t cx = x, cy = y, r2 = static_cast<int64_t>(radius) * radius;
  int64_t across = 0, up = radius;
  while (across <= up) {
    span(cy + across, cx - up, cx + up, colour);
    span(cy - across, cx - up, cx + up, colour);
    const int64_t next = across + 1;
    const bool down = 4 * next * next + (2 * up - 1) * (2 * up - 1) - 4 * r2 >= 0;
    // The rows at ±up are as wide as the last column that keeps them.
    if (down || next > up) {
      span(cy + up, cx - across, cx + across, colour);
      span(cy - up, cx - across, cx + across, colour);
    }
    if (down) --up;
    across = next;
  }
}

void DrawingCanvas::triangle(const CanvasTriangle& triangle, uint32_t colour) {
  std::array<int, 3> x, y;
  for (size_t i = 0; i < 3; ++i) {
    const CanvasPoint p = triangle[i];
    // Corners beyond the range of int are not drawn (nor are the edges to them).
    constexpr float kLimit = 2147483520.0f;
    if (!(std::abs(p.x) < kLimit && std::abs(p.y) < kLimit)) return;
    x[i] = static_cast<int>(std::floor(p.x));
    y[i] = static_cast<int>(std::floor(p.y));
  }
  line(x[0], y[0], x[1], y[1], colour);
  line(x[1], y[1], x[2], y[2], colour);
  line(x[2], y[2], x[0], y[0], colour);
}

bool DrawingCanvas::setUp(const CanvasTriangle& triangle, Scan& s) const {
  if (target_.empty()) return false;
  std::array<int64_t, 3> fx, fy;
  std::array<float, 3> px, py;
  s.perspective = true;
  for (size_t i = 0; i < 3; ++i) {
    const CanvasPoint p = triangle[i];
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::abs(p.x) > kLargestCoordinate ||
        std::abs(p.y) > kLargestCoordinate) {
      return false;
    }
    px[i] = p.x;
    py[i] = p.y;
    fx[i] = std::llround(p.x * kSubPixels);
    fy[i] = std::llround(p.y * kSubPixels);
    s.depth[i] = p.depth;
    s.perspective = s.perspective && p.depth > 0 && std::isfinite(p.depth);
  }
  // Twice the signed area; for a triangle turning the other way every edge function is negated,
  // so that each is positive inside.
  const int64_t signedArea = (fx[1] - fx[0]) * (fy[2] - fy[0]) - (fy[1] - fy[0]) * (fx[2] - fx[0]);
  if (signedArea == 0) return false;
  const int64_t sign = signedArea > 0 ? 1 : -1;
  const auto [minX, maxX] = std::minmax({px[0], px[1], px[2]});
  const auto [minY, maxY] = std::minmax({py[0], py[1], py[2]});
  s.left = std::max(0, static_cast<int>(std::floor(minX)));
  s.right = std::min(static_cast<int>(target_.width) - 1, static_cast<int>(std::ceil(maxX)));
  s.top = std::max(0, static_cast<int>(std::floor(minY)));
  s.bottom = std::min(static_cast<int>(target_.height) - 1, static_cast<int>(std::ceil(maxY)));
  if (s.left > s.right || s.top > s.bottom) return false;
  // Edge i runs between the two corners other than i; its value at a point is twice the area of
  // the triangle it makes with that point, positive inside.
  const int64_t half = static_cast<int64_t>(kSubPixels) / 2;
  const int64_t startX = s.left * static_cast<int64_t>(kSubPixels) + half;
  const int64_t startY = s.top * static_cast<int64_t>(kSubPixels) + half;
  for (size_t i = 0; i < 3; ++i) {
    const size_t a = (i + 1) % 3, b = (i + 2) % 3;
    // The edge as it runs around the triangle with the inside on its positive side.
    const int64_t dx = sign * (fx[b] - fx[a]), dy = sign * (fy[b] - fy[a]);
    s.start[i] = dx * (startY - fy[a]) - dy * (startX - fx[a]);
    s.stepX[i] = -dy * static_cast<int64_t>(kSubPixels);
    s.stepY[i] = dx * static_cast<int64_t>(kSubPixels);
    // A top edge (horizontal, the inside below) or a left edge.
    s.owns[i] = dy < 0 || (dy == 0 && dx > 0);
  }
  s.inverseArea = 1.0f / static_cast<float>(sign * signedArea);
  return true;
}

bool DrawingCanvas::rowSpan(const Scan& s, const std::array<int64_t, 3>& rowStart, int& first,
                            int& last) {
  int64_t from = 0, to = s.right - s.left;
  for (size_t i = 0; i < 3; ++i) {
    // Pixel k of the row is on the inner side when e + k × step ≥ need: 0 on an edge the
    // triangle owns, else 1 (edge values are whole numbers).
    const int64_t need = s.owns[i] ? 0 : 1;
    const int64_t e = rowStart[i], step = s.stepX[i];
    if (step == 0) {
      if (e < need) return false;
    } else if (step > 0) {
      // k ≥ (need − e) / step, rounded up.
      const int64_t gap = need - e;
      if (gap > 0) from = std::max(from, (gap + step - 1) / step);
    } else {
      // k ≤ (e − need) / −step, rounded down.
      const int64_t room = e - need;
      if (room < 0) return false;
      to = std::min(to, room / -step);
    }
  }
  if (from > to) return false;
  first = s.left + static_cast<int>(from);
  last = s.left + static_cast<int>(to);
  return true;
}

void DrawingCanvas::fillTriangle(const CanvasTriangle& triangle, uint32_t colour) {
  fillTriangle(triangle, [colour](float, float, float) { return colour; });
}

void DrawingCanvas::fillTriangle(const CanvasTriangle& triangle, uint32_t colour0, uint32_t colour1,
                                 uint32_t colour2) {
  // Each channel as a float of each corner, once.
  std::array<std::array<float, 3>, 4> channels;
  for (size_t c = 0; c < 4; ++c) {
    const int shift = 24 - 8 * static_cast<int>(c);
    channels[c] = {static_cast<float>(channel(colour0, shift)),
                   static_cast<float>(channel(colour1, shift)),
                   static_cast<float>(channel(colour2, shift))};
  }
  const auto toByte = [](float value) {
    // Rounded to nearest, halves up; weights stay within float error of 0–1, the bounds only
    // keep the conversion defined.
    float v = value + 0.5f;
    v = v > 0.0f ? v : 0.0f;
    v = v < 255.0f ? v : 255.0f;
    return static_cast<uint32_t>(static_cast<int32_t>(v));
  };
  fillTriangle(triangle, [&channels, toByte](float w0, float w1, float w2) {
    const auto mix = [&](size_t c) {
      return w0 * channels[c][0] + w1 * channels[c][1] + w2 * channels[c][2];
    };
    return toByte(mix(0)) << 24 | toByte(mix(1)) << 16 | toByte(mix(2)) << 8 | toByte(mix(3));
  });
}

void DrawingCanvas::fillTriangle(const CanvasTriangle& triangle,
                                 const DrawingPixelReadView& texture,
                                 const DrawingTextureSampler& sampler) {
  const TexturePoint t0 = triangle[0].texturePoint, t1 = triangle[1].texturePoint,
                     t2 = triangle[2].texturePoint;
  fillTriangle(triangle, [&](float w0, float w1, float w2) {
    return sampler.sample(texture, w0 * t0.x + w1 * t1.x + w2 * t2.x,
                          w0 * t0.y + w1 * t1.y + w2 * t2.y);
  });
}

void DrawingCanvas::copy(const DrawingPixelReadView& source, int x, int y, Blend blend) {
  for (size_t sy = 0; sy < source.height; ++sy) {
    const int64_t ty = static_cast<int64_t>(y) + static_cast<int64_t>(sy);
    if (ty < 0) continue;
    if (ty >= static_cast<int64_t>(target_.height)) break;
    const int64_t from = std::max<int64_t>(0, -static_cast<int64_t>(x));
    const int64_t to = std::min<int64_t>(static_cast<int64_t>(source.width),
                                         static_cast<int64_t>(target_.width) - x);
    if (from >= to) return;
    const uint32_t* in = source.row(sy) + from;
    uint32_t* out = target_.row(static_cast<size_t>(ty)) + (x + from);
    if (blend == Blend::replace) {
      std::copy(in, in + (to - from), out);
      continue;
    }
    for (int64_t i = 0; i < to - from; ++i) {
      const uint32_t alpha = in[i] >> 24;
      if (alpha == 255) {
        out[i] = in[i];
      } else if (alpha != 0) {
        out[i] = blendOver(out[i], in[i], 1.0f);
      }
    }
  }
}

void DrawingCanvas::flipRows() {
  for (size_t y = 0; y < target_.height / 2; ++y) {
    std::swap_ranges(target_.row(y), target_.row(y) + target_.width,
                     target_.row(target_.height - 1 - y));
  }
}
