#pragma once

// Drawing primitives over a pixel view (a window or a DrawingFrame passed as it is, or a part of
// one): fill, lines (one-pixel and antialiased), rectangles, circles, filled triangles with
// per-corner values interpolated and an optional depth test, copying one view into another with
// alpha blending, and flipping rows for bottom-up conventions. Everything is clipped to the
// view: any coordinates may be given, and nothing outside the view is touched. Coordinates of
// whole pixels name pixels (x across, y down from the top-left); fractional coordinates place
// pixel (x, y)'s centre at (x + 0.5, y + 0.5).

#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>

#include "CanvasTriangle.h"
#include "DrawingDepthBuffer.h"
#include "DrawingPixelView.h"
#include "DrawingTextureSampler.h"

class DrawingCanvas {
 public:
  enum class Blend {
    replace,  // the source's pixels as they are, alpha included
    over,     // the source over the target by the source's alpha (straight, not premultiplied)
  };

  explicit DrawingCanvas(const DrawingPixelView& target) : target_(target) {}
  // With a depth buffer for fillTriangle; one of another size throws DrawingUsageError
  // (sizeMismatch).
  DrawingCanvas(const DrawingPixelView& target, DrawingDepthBuffer& depth);

  const DrawingPixelView& target() const { return target_; }

  // Every pixel set to `colour` (clearPixels with a colour).
  void fill(uint32_t colour);

  // The one-pixel line from (x0, y0) to (x1, y1), both ends included: one pixel for each column
  // (each row when it is steeper than 45°), the one nearest the exact line, a tie going to the
  // larger coordinate; the same pixels whichever end comes first.
  void line(int x0, int y0, int x1, int y1, uint32_t colour);
  // An antialiased line one pixel wide between two points given in pixels (fractional, centres
  // at + 0.5): in each column (row when steep) whose centre lies between the ends, the two
  // pixels nearest the line share the colour by their nearness, blended over what is there
  // (and by the colour's own alpha).
  void smoothLine(float x0, float y0, float x1, float y1, uint32_t colour);

  // The rectangle of width × height pixels whose top-left pixel is (x, y): its one-pixel border,
  // or all of it. Nothing for a width or height of 0 or less.
  void rectangle(int x, int y, int width, int height, uint32_t colour);
  void fillRectangle(int x, int y, int width, int height, uint32_t colour);

  // The circle of `radius` pixels around pixel (x, y): in each octant, one pixel for each step
  // along its faster-changing axis, the one nearest the exact circle (the midpoint rule). The
  // filled circle is that outline and every pixel between it on each row. A radius of 0 is the
  // one pixel; a negative radius draws nothing.
  void circle(int x, int y, int radius, uint32_t colour);
  void fillCircle(int x, int y, int radius, uint32_t colour);

  // The outline of a triangle through its corners rounded to whole pixels.
  void triangle(const CanvasTriangle& triangle, uint32_t colour);

  // Filled triangles. A pixel is filled when its centre lies inside; a centre exactly on an edge
  // belongs only to a top edge (horizontal, inside below) or a left edge, so triangles that
  // share an edge fill each pixel along it exactly once. Corners snap to 1/256 of a pixel; a
  // triangle with a corner beyond 1,048,576 pixels from the origin, or not finite, draws nothing
  // (clip against the near plane first). With a depth buffer a pixel is drawn only where the
  // triangle's depth (interpolated from its corners' `depth`, linearly on the screen) is greater
  // than the buffer's, which then keeps it.
  //
  // Values at the corners are interpolated perspective-correctly when every corner's depth is
  // above 0 (depth taken as 1 / distance), else linearly on the screen (flat 2-D triangles).

  // One colour.
  void fillTriangle(const CanvasTriangle& triangle, uint32_t colour);
  // A colour at each corner, each channel (alpha too) interpolated and rounded.
  void fillTriangle(const CanvasTriangle& triangle, uint32_t colour0, uint32_t colour1,
                    uint32_t colour2);
  // The texture at the corners' texture points (u, v as the sampler takes them: 0–1 over the
  // texture, v up from its bottom edge), interpolated.
  void fillTriangle(const CanvasTriangle& triangle, const DrawingPixelReadView& texture,
                    const DrawingTextureSampler& sampler = DrawingTextureSampler());
  // Any shading: `shade(w0, w1, w2)` gets the weights of corners 0, 1 and 2 at the pixel (summing
  // to 1, perspective-correct as above) and returns the pixel's colour. Only for callables, so
  // a frame or a window passed as a texture takes the texture form above.
  template <typename Shade, typename = std::enable_if_t<
                                std::is_invocable_r_v<uint32_t, Shade&, float, float, float>>>
  void fillTriangle(const CanvasTriangle& triangle, Shade&& shade);

  // Copies `source` with its top-left pixel at (x, y), clipped to this view.
  void copy(const DrawingPixelReadView& source, int x, int y, Blend blend = Blend::replace);
  // Turns the view upside down: row 0 swaps with the last row (for renderers whose rows count
  // from the bottom; flip, save, and flip back to save such a frame the right way up).
  void flipRows();

  // `colour` over `under` by the colour's alpha times `coverage` (0–1): each channel
  // round(c × a + u × (1 − a)); the alpha is the union's, a + u_alpha × (1 − a).
  static uint32_t blendOver(uint32_t under, uint32_t colour, float coverage);

 private:
  // A triangle ready to scan: for each corner, the edge facing it as a function positive inside
  // (twice the area of the triangle it makes with a point, in sub-pixels), its value at the
  // first pixel centre of the box and its steps along x and y.
  struct Scan {
    int left, right, top, bottom;
    std::array<int64_t, 3> start, stepX, stepY;
    std::array<bool, 3> owns;    // whether a centre exactly on the edge belongs to this triangle
    std::array<float, 3> depth;  // the corners' depths
    float inverseArea;
    bool perspective;
  };
  // False when nothing is to be drawn.
  bool setUp(const CanvasTriangle& triangle, Scan& scan) const;
  // The pixels of a row inside the triangle, from `first` to `last`, given the edges' values at
  // the box's left end of the row; false when there are none. Exact: each edge's bound is
  // solved in integers.
  static bool rowSpan(const Scan& scan, const std::array<int64_t, 3>& rowStart, int& first,
                      int& last);
  void plot(int64_t x, int64_t y, uint32_t colour) const {
    if (x >= 0 && y >= 0 && x < static_cast<int64_t>(target_.width) &&
        y < static_cast<int64_t>(target_.height)) {
      target_.at(static_cast<size_t>(x), static_cast<size_t>(y)) = colour;
    }
  }
  void blend(int64_t x, int64_t y, uint32_t colour, float coverage) const;
  // Row y from x0 to x1, both included, clipped.
  void span(int64_t y, int64_t x0, int64_t x1, uint32_t colour) const;

  DrawingPixelView target_;
  DrawingDepthBuffer* depth_ = nullptr;
};

template <typename Shade, typename>
void DrawingCanvas::fillTriangle(const CanvasTriangle& triangle, Shade&& shade) {
  Scan s;
  if (!setUp(triangle, s)) return;
  // Along a row each weight, and each weight times its corner's depth, grows by a constant step.
  std::array<float, 3> step, depthStep;
  for (size_t i = 0; i < 3; ++i) {
    step[i] = static_cast<float>(s.stepX[i]) * s.inverseArea;
    depthStep[i] = step[i] * s.depth[i];
  }
  std::array<int64_t, 3> rowStart = s.start;
  for (int y = s.top; y <= s.bottom; ++y) {
    int first = 0, last = 0;
    if (rowSpan(s, rowStart, first, last)) {
      // The weights at the span's first pixel, from the exact edge values; then first + k × step.
      std::array<float, 3> start, depthStart;
      for (size_t i = 0; i < 3; ++i) {
        const int64_t e = rowStart[i] + (first - s.left) * s.stepX[i];
        start[i] = static_cast<float>(e) * s.inverseArea;
        depthStart[i] = start[i] * s.depth[i];
      }
      uint32_t* row = target_.row(static_cast<size_t>(y));
      float* depthRow = depth_ != nullptr ? &depth_->at(0, static_cast<size_t>(y)) : nullptr;
      for (int x = first; x <= last; ++x) {
        const auto k = static_cast<float>(x - first);
        // Each corner's weight times its depth; their sum is the depth at the pixel.
        const float q0 = depthStart[0] + k * depthStep[0];
        const float q1 = depthStart[1] + k * depthStep[1];
        const float q2 = depthStart[2] + k * depthStep[2];
        const float depth = q0 + q1 + q2;
        if (depthRow != nullptr) {
          if (!(depth > depthRow[x])) continue;
          depthRow[x] = depth;
        }
        if (s.perspective) {
          const float inverse = 1.0f / depth;
          row[x] = shade(q0 * inverse, q1 * inverse, q2 * inverse);
        } else {
          row[x] = shade(start[0] + k * step[0], start[1] + k * step[1], start[2] + k * step[2]);
        }
      }
    }
    rowStart[0] += s.stepY[0];
    rowStart[1] += s.stepY[1];
    rowStart[2] += s.stepY[2];
  }
}
