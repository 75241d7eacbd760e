// The drawing primitives against references computed here another way: the fill rule over random
// triangle fans, lines against the nearest pixel to the exact line, circles against the rounded
// exact circle, interpolated values against values worked out by hand, and everything clipped.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "DrawingCanvas.h"
#include "DrawingDepthBuffer.h"
#include "DrawingFrame.h"
#include "DrawingUsageError.h"

namespace {

using Pixels = std::set<std::pair<int64_t, int64_t>>;

Pixels pixelsOf(const DrawingFrame& frame, uint32_t background = 0) {
  Pixels lit;
  for (size_t y = 0; y < frame.height; ++y) {
    for (size_t x = 0; x < frame.width; ++x) {
      if (frame.pixelBuffer[y * frame.width + x] != background) {
        lit.emplace(static_cast<int64_t>(x), static_cast<int64_t>(y));
      }
    }
  }
  return lit;
}

Pixels insideFrame(const Pixels& all, int64_t width, int64_t height) {
  Pixels inside;
  for (const auto& [x, y] : all) {
    if (x >= 0 && y >= 0 && x < width && y < height) inside.emplace(x, y);
  }
  return inside;
}

// Twice the signed area of (a, b, p), in quarter pixels (exact).
int64_t side(std::pair<int64_t, int64_t> a, std::pair<int64_t, int64_t> b, int64_t px, int64_t py) {
  return (b.first - a.first) * (py - a.second) - (b.second - a.second) * (px - a.first);
}

TEST(CanvasFill, RandomFansCoverEachPixelInsideExactlyOnce) {
  // Fans around a centre, corners on a quarter-pixel grid so that many pixel centres fall exactly
  // on edges; rim corners at odd quarters never fall on a centre, the fan's centre sometimes does.
  std::mt19937 random(7);
  constexpr int kSize = 48;
  for (int fanIndex = 0; fanIndex < 60; ++fanIndex) {
    SCOPED_TRACE(fanIndex);
    const bool clockwise = fanIndex % 2 == 1;
    std::uniform_int_distribution<int> quarterCentre(4 * 16, 4 * 32);
    const std::pair<int64_t, int64_t> centre = {quarterCentre(random), quarterCentre(random)};
    // Spokes at uneven angles, never more than half a turn apart (the fan stays a fan).
    std::vector<double> angles;
    std::uniform_real_distribution<double> jitter(0, 0.8);
    const int spokes = 4 + fanIndex % 9;
    angles.reserve(static_cast<size_t>(spokes));
    for (int i = 0; i < spokes; ++i) {
      angles.push_back(6.283185307179586 * (i + jitter(random)) / spokes);
    }
    std::vector<std::pair<int64_t, int64_t>> rim;
    std::uniform_real_distribution<double> radius(6, 22);
    for (const double a : angles) {
      const double r = radius(random);
      const auto odd = [](double v) { return 2 * static_cast<int64_t>(std::floor(v * 2)) + 1; };
      rim.emplace_back(odd(static_cast<double>(centre.first) / 4 + r * std::cos(a)),
                       odd(static_cast<double>(centre.second) / 4 + r * std::sin(a)));
    }
    std::vector<std::array<std::pair<int64_t, int64_t>, 3>> fan;
    for (size_t i = 0; i < rim.size(); ++i) {
      const auto& next = rim[(i + 1) % rim.size()];
      fan.push_back(clockwise ? std::array{centre, next, rim[i]}
                              : std::array{centre, rim[i], next});
    }
    std::vector<int> count(kSize * kSize, 0);
    for (const auto& t : fan) {
      DrawingFrame frame(kSize, kSize);
      CanvasTriangle triangle;
      for (size_t k = 0; k < 3; ++k) {
        triangle.vertices[k] =
            CanvasPoint(static_cast<float>(t[k].first) / 4, static_cast<float>(t[k].second) / 4);
      }
      DrawingCanvas(frame).fillTriangle(triangle, 1u);
      for (size_t i = 0; i < count.size(); ++i) count[i] += static_cast<int>(frame.pixelBuffer[i]);
    }
    for (int64_t y = 0; y < kSize; ++y) {
      for (int64_t x = 0; x < kSize; ++x) {
        // The pixel centre in quarter pixels, tested against every triangle exactly.
        const int64_t px = 4 * x + 2, py = 4 * y + 2;
        int strictly = 0, onEdge = 0;
        for (const auto& t : fan) {
          const int64_t area = side(t[0], t[1], t[2].first, t[2].second);
          if (area == 0) continue;
          const int64_t sign = area > 0 ? 1 : -1;
          const int64_t e0 = sign * side(t[1], t[2], px, py), e1 = sign * side(t[2], t[0], px, py),
                        e2 = sign * side(t[0], t[1], px, py);
          if (e0 > 0 && e1 > 0 && e2 > 0)
            ++strictly;
          else if (e0 >= 0 && e1 >= 0 && e2 >= 0)
            ++onEdge;
        }
        const int c = count[static_cast<size_t>(y * kSize + x)];
        SCOPED_TRACE(::testing::Message() << "pixel " << x << "," << y);
        if (onEdge == 0) {
          EXPECT_EQ(c, strictly);  // inside one triangle, or outside the fan
        } else if (onEdge >= 2) {
          EXPECT_EQ(c, 1);  // on an edge (or the corner) triangles share
        } else {
          EXPECT_LE(c, 1);  // on the fan's outer edge: at most once
        }
      }
    }
  }
}

// The weights the fill gives pixel (x, y) of the triangle: its row alone is drawn, into a view
// that ends at column x, so that the pixel is the row's last (weights step along the row from
// where the triangle starts in it).
std::array<float, 3> weightsAt(const CanvasTriangle& triangle, size_t x, size_t y) {
  CanvasTriangle moved = triangle;
  for (CanvasPoint& p : moved.vertices) p.y -= static_cast<float>(y);
  DrawingFrame row(static_cast<int>(x) + 1, 1);
  std::array<float, 3> last = {-1, -1, -1};
  DrawingCanvas(row).fillTriangle(moved, [&](float w0, float w1, float w2) {
    last = {w0, w1, w2};
    return 1u;
  });
  EXPECT_EQ(row.getPixelColour(x, 0), 1u) << "pixel " << x << "," << y << " not filled";
  return last;
}

TEST(CanvasFill, CornerValuesInterpolateAsWorkedOutByHand) {
  DrawingFrame frame(8, 8);
  DrawingCanvas canvas(frame);
  // Corner 0 at the origin, 1 at (8, 0), 2 at (0, 8): at pixel (1, 1), centre (1.5, 1.5), the
  // weights are 1 − 3/16 − 3/16, 3/16, 3/16.
  CanvasTriangle flat(CanvasPoint(0, 0), CanvasPoint(8, 0), CanvasPoint(0, 8));
  canvas.fillTriangle(flat, 0xFFFF0000, 0x8000FF00, 0x000000FF);
  // red 255 × 0.625 = 159.4, green and blue 255 × 0.1875 = 47.8, alpha 255 × 0.625 + 128 ×
  // 0.1875 = 183.4.
  EXPECT_EQ(frame.getPixelColour(1, 1), 0xB79F3030u);

  // Perspective-correct weights are the screen weights times each corner's 1 / distance (its
  // depth), normalised. Screen weights worked out by hand: in the first triangle at centre
  // (x, y) they are 1 − x/8 − y/8, x/8, y/8; in the second, whose rows start right of its box
  // (which starts right of the view's edge), (8 − y)/8, (4(y − 8) + 8(x − 2))/64 and the rest.
  const CanvasTriangle right(CanvasPoint(0, 0, 1.0f), CanvasPoint(8, 0, 0.25f),
                             CanvasPoint(0, 8, 0.25f));
  const CanvasTriangle slanted(CanvasPoint(6, 0, 1.0f), CanvasPoint(10, 8, 0.25f),
                               CanvasPoint(2, 8, 0.5f));
  struct Case {
    const CanvasTriangle* triangle;
    size_t x, y;
    std::array<float, 3> screen;
  };
  for (const Case& c : {Case{&right, 0, 0, {0.875f, 0.0625f, 0.0625f}},
                        Case{&right, 0, 6, {0.125f, 0.0625f, 0.8125f}},
                        Case{&right, 3, 2, {0.25f, 0.4375f, 0.3125f}},
                        Case{&slanted, 6, 3, {0.5625f, 0.28125f, 0.15625f}},
                        Case{&slanted, 8, 6, {0.1875f, 0.71875f, 0.09375f}}}) {
    SCOPED_TRACE(::testing::Message() << "pixel " << c.x << "," << c.y);
    std::array<float, 3> q;
    for (size_t k = 0; k < 3; ++k) q[k] = c.screen[k] * c.triangle->vertices[k].depth;
    const float sum = q[0] + q[1] + q[2];
    const std::array<float, 3> seen = weightsAt(*c.triangle, c.x, c.y);
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(seen[k], q[k] / sum, 1e-6) << "corner " << k;
    // With a corner at depth 0 (a flat triangle) the weights stay the screen's.
    CanvasTriangle flatDepth = *c.triangle;
    flatDepth.v1().depth = 0;
    const std::array<float, 3> screen = weightsAt(flatDepth, c.x, c.y);
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(screen[k], c.screen[k], 1e-6) << "corner " << k;
  }

  // Texture points: u across, v up. A 2 × 2 texture, nearest: the triangle's left half samples
  // its left column.
  DrawingFrame texture(2, 2, {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF});
  CanvasTriangle textured(CanvasPoint(0, 0), CanvasPoint(8, 0), CanvasPoint(0, 8));
  textured.v0().texturePoint = TexturePoint(0, 1);
  textured.v1().texturePoint = TexturePoint(1, 1);
  textured.v2().texturePoint = TexturePoint(0, 0);
  canvas.fillTriangle(textured, texture,
                      DrawingTextureSampler(DrawingTextureSampler::Wrap::clamp,
                                            DrawingTextureSampler::Filter::nearest));
  EXPECT_EQ(frame.getPixelColour(1, 1), 0xFF0000FFu);  // u, v = 3/16, 13/16: top-left texel
  EXPECT_EQ(frame.getPixelColour(5, 1), 0xFF00FF00u);  // u 11/16, v 13/16: top-right
  EXPECT_EQ(frame.getPixelColour(1, 5), 0xFFFF0000u);  // u 3/16, v 5/16: bottom-left
  // The frame passed as it is, with the default sampler, is the texture too (not a shading).
  frame.clearPixels();
  canvas.fillTriangle(textured, texture);
  EXPECT_EQ(frame.getPixelColour(1, 1) >> 24, 0xFFu);
  EXPECT_NE(frame.getPixelColour(1, 1), 0u);
}

TEST(CanvasFill, TheDepthBufferKeepsTheNearerWhicheverComesFirst) {
  // Two crossing triangles: the first nearer at the left, the second at the right.
  const CanvasTriangle a(CanvasPoint(0, 0, 1.0f), CanvasPoint(16, 0, 0.2f),
                         CanvasPoint(0, 16, 1.0f));
  const CanvasTriangle b(CanvasPoint(16, 0, 1.0f), CanvasPoint(0, 0, 0.2f),
                         CanvasPoint(16, 16, 1.0f));
  for (const bool aFirst : {true, false}) {
    DrawingFrame frame(16, 16);
    DrawingDepthBuffer depth(16, 16);
    DrawingCanvas canvas(frame, depth);
    canvas.fillTriangle(aFirst ? a : b, aFirst ? 1u : 2u);
    canvas.fillTriangle(aFirst ? b : a, aFirst ? 2u : 1u);
    EXPECT_EQ(frame.getPixelColour(1, 1), 1u);
    EXPECT_EQ(frame.getPixelColour(14, 1), 2u);
    EXPECT_NEAR(depth.at(1, 1), 1.0f - 0.8f * (1.5f / 16) - 0.0f * 1.5f / 16, 0.06f);
    EXPECT_EQ(depth.at(8, 15), 0.0f);  // below both: untouched
  }
  DrawingFrame frame(16, 16);
  DrawingDepthBuffer wrong(16, 15);
  EXPECT_THROW(DrawingCanvas(frame, wrong), DrawingUsageError);
  try {
    DrawingCanvas canvas(frame, wrong);
  } catch (const DrawingUsageError& error) {
    EXPECT_EQ(error.code(), DrawingError::Code::sizeMismatch);
    EXPECT_STREQ(error.what(), "DrawingCanvas: a depth buffer of 16 x 15 for a view of 16 x 16");
  }
}

// Of two surfaces at exactly the same depth the first drawn stays (only a greater depth wins);
// a buffer cleared for the next frame takes a farther surface again, and only where it is drawn.
TEST(CanvasFill, EqualDepthsKeepTheFirstAndAClearedBufferStartsAfresh) {
  const CanvasTriangle near(CanvasPoint(0, 0, 0.5f), CanvasPoint(16, 0, 0.5f),
                            CanvasPoint(0, 16, 0.5f));
  const CanvasTriangle far(CanvasPoint(0, 0, 0.25f), CanvasPoint(16, 0, 0.25f),
                           CanvasPoint(0, 16, 0.25f));
  DrawingFrame frame(16, 16);
  DrawingDepthBuffer depth(16, 16);
  DrawingCanvas canvas(frame, depth);
  canvas.fillTriangle(near, 1u);
  canvas.fillTriangle(near, 2u);
  EXPECT_EQ(frame.getPixelColour(2, 2), 1u);
  canvas.fillTriangle(far, 3u);
  EXPECT_EQ(frame.getPixelColour(2, 2), 1u);
  depth.clear();
  for (size_t y = 0; y < 16; ++y) {
    for (size_t x = 0; x < 16; ++x) ASSERT_EQ(depth.at(x, y), 0.0f) << x << "," << y;
  }
  canvas.fillTriangle(far, 3u);
  EXPECT_EQ(frame.getPixelColour(2, 2), 3u);
  EXPECT_EQ(depth.at(2, 2), 0.25f);
  EXPECT_EQ(frame.getPixelColour(15, 15), 0u);  // outside the triangle: untouched
}

TEST(CanvasFill, CornersOutOfRangeDrawNothingAndTheViewIsNeverLeft) {
  const float inf = std::numeric_limits<float>::infinity();
  DrawingFrame frame(16, 16);
  DrawingCanvas canvas(frame);
  canvas.fillTriangle(CanvasTriangle(CanvasPoint(0, 0), CanvasPoint(inf, 0), CanvasPoint(0, 8)),
                      1u);
  canvas.fillTriangle(CanvasTriangle(CanvasPoint(0, 0), CanvasPoint(3e6f, 0), CanvasPoint(0, 8)),
                      1u);
  EXPECT_TRUE(pixelsOf(frame).empty());
  // A large triangle over a part of the frame fills that part only.
  DrawingCanvas(frame.view().part(4, 4, 8, 8))
      .fillTriangle(
          CanvasTriangle(CanvasPoint(-1000, -1000), CanvasPoint(1000, -1000), CanvasPoint(0, 1000)),
          1u);
  Pixels part;
  for (int64_t y = 4; y < 12; ++y) {
    for (int64_t x = 4; x < 12; ++x) part.emplace(x, y);
  }
  EXPECT_EQ(pixelsOf(frame), part);
}

// The one-pixel line by definition: along the major axis, the pixel nearest the exact line, a tie
// going to the larger coordinate.
Pixels referenceLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  Pixels line;
  const bool steep = std::llabs(y1 - y0) > std::llabs(x1 - x0);
  if (steep) {
    std::swap(x0, y0);
    std::swap(x1, y1);
  }
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  for (int64_t x = std::max<int64_t>(x0, -2); x <= std::min<int64_t>(x1, 70); ++x) {
    const long double exact =
        x1 == x0 ? static_cast<long double>(y0)
                 : static_cast<long double>(y0) + static_cast<long double>(x - x0) *
                                                      static_cast<long double>(y1 - y0) /
                                                      static_cast<long double>(x1 - x0);
    const int64_t y = static_cast<int64_t>(std::floor(exact + 0.5L));
    steep ? line.emplace(y, x) : line.emplace(x, y);
  }
  return line;
}

TEST(CanvasLine, LinesAreTheNearestPixelsWhicheverEndComesFirstClipped) {
  std::mt19937 random(3);
  std::uniform_int_distribution<int> near(-20, 84), far(-2000000000, 2000000000);
  std::vector<std::array<int, 4>> lines = {{0, 0, 0, 0},
                                           {5, 5, 40, 5},
                                           {5, 5, 5, 40},
                                           {0, 0, 63, 63},
                                           {0, 63, 63, 0},
                                           {0, 0, 2, 1},
                                           {0, 0, 1, 2},
                                           {10, 3, -4, 60},
                                           {-5, -5, -9, -1},
                                           {0, 0, 6, 3},
                                           {-2000000000, 31, 2000000000, 33}};
  for (int i = 0; i < 300; ++i) {
    if (i % 10 == 0) {
      lines.push_back({far(random), near(random), far(random), near(random)});
    } else {
      lines.push_back({near(random), near(random), near(random), near(random)});
    }
  }
  for (const auto& [x0, y0, x1, y1] : lines) {
    SCOPED_TRACE(::testing::Message() << x0 << "," << y0 << " to " << x1 << "," << y1);
    const Pixels expected = insideFrame(referenceLine(x0, y0, x1, y1), 64, 64);
    DrawingFrame forward(64, 64), backward(64, 64);
    DrawingCanvas(forward).line(x0, y0, x1, y1, 1u);
    DrawingCanvas(backward).line(x1, y1, x0, y0, 1u);
    EXPECT_EQ(pixelsOf(forward), expected);
    EXPECT_EQ(pixelsOf(backward), expected);
  }
}

TEST(CanvasLine, SmoothLinesShareEachColumnByNearness) {
  // White over transparent black: each pixel's red is 255 × its share.
  for (const auto& [x0, y0, x1, y1] : std::vector<std::array<float, 4>>{
           {2.5f, 10.5f, 60.5f, 30.2f}, {3.0f, 50.0f, 61.0f, 1.7f}, {20.2f, 2.5f, 28.9f, 61.5f}}) {
    SCOPED_TRACE(::testing::Message() << x0 << "," << y0 << " to " << x1 << "," << y1);
    DrawingFrame frame(64, 64);
    DrawingCanvas(frame).smoothLine(x0, y0, x1, y1, 0xFFFFFFFF);
    const bool steep = std::abs(y1 - y0) > std::abs(x1 - x0);
    const float a0 = steep ? y0 : x0, a1 = steep ? y1 : x1, b0 = steep ? x0 : y0,
                b1 = steep ? x1 : y1;
    const int firstColumn = static_cast<int>(std::ceil(a0 - 0.5f));
    const int lastColumn = static_cast<int>(std::floor(a1 - 0.5f));
    for (int a = firstColumn; a <= lastColumn; ++a) {
      // The shares of a column sum to one, centred on the exact line.
      double sum = 0, moment = 0;
      for (int b = 0; b < 64; ++b) {
        const uint32_t pixel =
            steep ? frame.getPixelColour(static_cast<size_t>(b), static_cast<size_t>(a))
                  : frame.getPixelColour(static_cast<size_t>(a), static_cast<size_t>(b));
        const double share = static_cast<double>(pixel >> 16 & 0xFF) / 255;
        sum += share;
        moment += share * (b + 0.5);
      }
      const double exact = b0 + (a + 0.5 - a0) * (b1 - b0) / (a1 - a0);
      EXPECT_NEAR(sum, 1.0, 1.0 / 255);
      EXPECT_NEAR(moment / sum, exact, 0.01);
    }
  }
}

// The circle by definition: in the octant where the column changes faster, the row is the
// rounded exact one, mirrored into all eight.
Pixels referenceCircle(int64_t cx, int64_t cy, int64_t r) {
  Pixels circle;
  for (int64_t a = 0;; ++a) {
    const int64_t b = std::llround(std::sqrt(static_cast<double>(r * r - a * a)));
    if (a > b) break;
    for (const int64_t sa : {-1, 1}) {
      for (const int64_t sb : {-1, 1}) {
        circle.emplace(cx + sa * a, cy + sb * b);
        circle.emplace(cx + sb * b, cy + sa * a);
      }
    }
  }
  return circle;
}

TEST(CanvasCircle, CirclesAreTheRoundedExactCircleAndFillsReachTheirOutline) {
  for (const auto& [cx, cy] : std::vector<std::pair<int, int>>{{32, 32}, {3, 60}, {-10, 20}}) {
    for (int r = 0; r <= 45; ++r) {
      SCOPED_TRACE(::testing::Message() << "centre " << cx << "," << cy << " radius " << r);
      const Pixels outline = insideFrame(referenceCircle(cx, cy, r), 64, 64);
      DrawingFrame drawn(64, 64), filled(64, 64);
      DrawingCanvas(drawn).circle(cx, cy, r, 1u);
      DrawingCanvas(filled).fillCircle(cx, cy, r, 1u);
      EXPECT_EQ(pixelsOf(drawn), outline);
      // Filled: on each row, everything from the outline's leftmost to its rightmost pixel.
      Pixels expected;
      const Pixels whole = referenceCircle(cx, cy, r);
      for (int64_t y = cy - r; y <= cy + r; ++y) {
        int64_t left = std::numeric_limits<int64_t>::max(),
                right = std::numeric_limits<int64_t>::min();
        for (const auto& [x, py] : whole) {
          if (py == y) {
            left = std::min(left, x);
            right = std::max(right, x);
          }
        }
        for (int64_t x = left; x <= right; ++x) expected.emplace(x, y);
      }
      EXPECT_EQ(pixelsOf(filled), insideFrame(expected, 64, 64));
    }
  }
  DrawingFrame frame(8, 8);
  DrawingCanvas(frame).circle(4, 4, -1, 1u);
  DrawingCanvas(frame).fillCircle(4, 4, -1, 1u);
  EXPECT_TRUE(pixelsOf(frame).empty());
}

TEST(CanvasRectangle, RectanglesOutlineAndFillTheirPixelsClipped) {
  struct Case {
    int x, y, width, height;
  };
  for (const Case c : std::vector<Case>{{2, 3, 5, 4},
                                        {0, 0, 1, 1},
                                        {1, 1, 6, 1},
                                        {1, 1, 1, 6},
                                        {-3, -2, 8, 6},
                                        {5, 5, 100, 100},
                                        {-2147483647, -5, 2147483647, 20},
                                        {2, 2, 0, 5},
                                        {2, 2, 5, -1}}) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height);
    Pixels border, all;
    const int64_t right = static_cast<int64_t>(c.x) + c.width - 1,
                  bottom = static_cast<int64_t>(c.y) + c.height - 1;
    for (int64_t y = std::max<int64_t>(c.y, -1); y <= std::min<int64_t>(bottom, 10); ++y) {
      for (int64_t x = std::max<int64_t>(c.x, -1); x <= std::min<int64_t>(right, 10); ++x) {
        all.emplace(x, y);
        if (x == c.x || x == right || y == c.y || y == bottom) border.emplace(x, y);
      }
    }
    DrawingFrame outline(9, 9), filled(9, 9);
    DrawingCanvas(outline).rectangle(c.x, c.y, c.width, c.height, 1u);
    DrawingCanvas(filled).fillRectangle(c.x, c.y, c.width, c.height, 1u);
    EXPECT_EQ(pixelsOf(outline), insideFrame(border, 9, 9));
    EXPECT_EQ(pixelsOf(filled), insideFrame(all, 9, 9));
  }
}

TEST(CanvasCopy, CopiesAreClippedAndBlendedByAlpha) {
  const DrawingFrame source(3, 2, {1, 2, 3, 4, 5, 6});
  struct Case {
    int x, y;
    std::vector<uint32_t> expected;  // the 4 × 3 target afterwards
  };
  for (const Case& c :
       std::vector<Case>{{0, 0, {1, 2, 3, 0, 4, 5, 6, 0, 0, 0, 0, 0}},
                         {-1, -1, {5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
                         {2, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2}},
                         {4, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
                         {-2147483647, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
                         {2147483647, 2147483647, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}}) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    DrawingFrame target(4, 3);
    DrawingCanvas(target).copy(source, c.x, c.y);
    EXPECT_EQ(target.pixelBuffer, c.expected);
  }
  // Half-transparent red over opaque blue; a transparent pixel leaves what is under it.
  DrawingFrame target(2, 1, {0xFF0000FF, 0xFF0000FF});
  DrawingCanvas(target).copy(DrawingFrame(2, 1, {0x80FF0000, 0x00FF0000}), 0, 0,
                             DrawingCanvas::Blend::over);
  EXPECT_EQ(target.pixelBuffer, (std::vector<uint32_t>{0xFF80007F, 0xFF0000FF}));
  // Over a transparent pixel the alpha is the source's.
  EXPECT_EQ(DrawingCanvas::blendOver(0x00000000, 0x80FFFFFF, 1.0f), 0x80808080u);
}

TEST(CanvasRows, FillAndFlipTouchOnlyTheirView) {
  for (const int height : {1, 4, 5}) {
    SCOPED_TRACE(height);
    DrawingFrame frame(3, height + 2);
    for (size_t i = 0; i < frame.pixelBuffer.size(); ++i) {
      frame.pixelBuffer[i] = static_cast<uint32_t>(i);
    }
    const DrawingFrame before = frame;
    DrawingCanvas part(frame.view().part(1, 1, 2, static_cast<size_t>(height)));
    part.flipRows();
    for (size_t y = 0; y < frame.height; ++y) {
      for (size_t x = 0; x < 3; ++x) {
        const bool inside = x >= 1 && y >= 1 && y <= static_cast<size_t>(height);
        const size_t from = inside ? static_cast<size_t>(height) + 1 - y : y;
        EXPECT_EQ(frame.getPixelColour(x, y), before.getPixelColour(x, from)) << x << "," << y;
      }
    }
    part.fill(0xFF123456);
    EXPECT_EQ(pixelsOf(frame, 0xFF123456).size(), frame.pixelBuffer.size() - 2 * height);
    EXPECT_EQ(frame.getPixelColour(0, 1), before.getPixelColour(0, 1));
  }
}

}  // namespace
