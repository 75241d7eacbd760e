// The GIF recorder's palette quantiser: a palette that covers a region's colours with each pixel
// mapped to its nearest, the median cut worked out by hand, and few colours (up to as many as
// asked for) kept exactly, and the ordered dither's pattern.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "DrawingPaletteQuantiser.h"

namespace {

using Dither = DrawingPaletteQuantiser::Dither;

TEST(PaletteQuantiser, PaletteCoversTheColoursAndMapsEachToItsNearest) {
  std::mt19937 random(7);
  std::vector<uint32_t> pixels(64 * 64);
  for (uint32_t& p : pixels) p = random() & 0xFFFFFF;
  DrawingPaletteQuantiser quantiser;
  const DrawingPaletteQuantiser::Region region{pixels.data(), 64, 64, 64};
  for (const int colours : {2, 16, 256, 1000}) {
    const std::vector<uint32_t> palette = quantiser.choosePalette(region, colours);
    EXPECT_EQ(palette.size(), size_t(std::min(colours, 256))) << "a palette has 256 at the most";
    std::vector<uint8_t> indices;
    quantiser.map(region, palette, Dither::none, indices);
    ASSERT_EQ(indices.size(), pixels.size());
    // Each pixel's colour is the palette's nearest to the centre of its 8-level cell.
    for (size_t i = 0; i < pixels.size(); i += 37) {
      ASSERT_LT(indices[i], palette.size());
      const auto distance = [&](uint32_t colour) {
        int sum = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
          const int centre = static_cast<int>(pixels[i] >> shift & 0xF8) | 4;
          const int d = static_cast<int>(colour >> shift & 0xFF) - centre;
          sum += d * d;
        }
        return sum;
      };
      const int chosen = distance(palette[indices[i]]);
      for (const uint32_t colour : palette) EXPECT_LE(chosen, distance(colour));
    }
  }
  // The median cut, exactly: four colours at the corners of a red-green square, two wanted. The
  // box's red and green sides are equally long, and the first (red) is cut: black with green
  // against red with yellow, each pair's mean.
  const std::vector<uint32_t> square = {0x000000, 0xFF0000, 0x00FF00, 0xFFFF00};
  const DrawingPaletteQuantiser::Region squareRegion{square.data(), 2, 2, 2};
  EXPECT_EQ(quantiser.choosePalette(squareRegion, 2), (std::vector<uint32_t>{0x008000, 0xFF8000}));
  // A region of few colours keeps them, each mapped to itself, dithered or not.
  std::vector<uint32_t> few(30 * 10);
  for (size_t i = 0; i < few.size(); ++i)
    few[i] = 0xFF000000u | static_cast<uint32_t>(i % 7 * 0x123457);
  const DrawingPaletteQuantiser::Region fewRegion{few.data(), 30, 10, 30};
  const std::vector<uint32_t> exact = quantiser.choosePalette(fewRegion);
  EXPECT_EQ(exact.size(), 7u);
  for (const Dither dither : {Dither::none, Dither::ordered, Dither::diffusion}) {
    std::vector<uint8_t> indices;
    quantiser.map(fewRegion, exact, dither, indices);
    for (size_t i = 0; i < few.size(); ++i) ASSERT_EQ(exact[indices[i]], few[i] & 0xFFFFFF) << i;
  }
}

// A region with exactly as many colours as asked for keeps every one, in ascending order whatever
// the order they come in, each pixel mapped to its own, dithered or not; one colour more and it
// is a median cut's, of no more than were asked for.
TEST(PaletteQuantiser, ARegionOfExactlyTheColoursAskedForIsKeptExactly) {
  std::mt19937 random(5);
  DrawingPaletteQuantiser quantiser;
  for (const int colours : {1, 2, 16, 255, 256}) {
    SCOPED_TRACE(colours);
    // `colours` distinct colours spread over the cube and one more, each in three pixels, in an
    // order that repeats none twice in a row (descending).
    std::vector<uint32_t> distinct;
    for (int i = 0; i <= colours; ++i) {
      distinct.push_back(static_cast<uint32_t>(i * 0x010305 * 7 % 0x1000000) ^
                         (random() & 0x030303));
    }
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    ASSERT_GT(distinct.size(), size_t(colours));
    for (const size_t present : {size_t(colours), size_t(colours) + 1}) {
      std::vector<uint32_t> pixels;
      for (int pass = 0; pass < 3; ++pass) {
        for (size_t i = present; i > 0; --i) pixels.push_back(0xFF000000u | distinct[i - 1]);
      }
      const DrawingPaletteQuantiser::Region region{pixels.data(), pixels.size(), 1, pixels.size()};
      const std::vector<uint32_t> palette = quantiser.choosePalette(region, colours);
      if (present > size_t(colours)) {
        EXPECT_LE(palette.size(), size_t(colours)) << "one colour more than asked for";
        continue;
      }
      const std::vector<uint32_t> expected(distinct.begin(), distinct.begin() + colours);
      EXPECT_EQ(palette, expected);
      for (const Dither dither : {Dither::none, Dither::ordered, Dither::diffusion}) {
        std::vector<uint8_t> indices;
        quantiser.map(region, palette, dither, indices);
        ASSERT_EQ(indices.size(), pixels.size());
        for (size_t i = 0; i < pixels.size(); ++i) {
          ASSERT_EQ(palette[indices[i]], pixels[i] & 0xFFFFFF) << i;
        }
      }
    }
  }
}

}  // namespace

// Ordered dithering between black and white, a flat grey at each level: every pixel of the 8 × 8
// pattern turns white at one level and stays white above it, in the order of the Bayer matrix,
// within about 12 levels of the midpoint, as many cells as far above it as below, the same in
// every tile.
TEST(PaletteQuantiser, TheOrderedPatternIsABalancedBayerMatrix) {
  constexpr int kBayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
  const std::vector<uint32_t> blackAndWhite = {0x000000, 0xFFFFFF};
  DrawingPaletteQuantiser quantiser;
  // The level at which the pixel at each place of the pattern (by its Bayer threshold) turns white.
  std::vector<int> turnsWhite(64, -1);
  for (int level = 1; level < 255; ++level) {
    SCOPED_TRACE(level);
    const std::vector<uint32_t> grey(16 * 16,
                                     0xFF000000u | static_cast<uint32_t>(level) * 0x010101);
    std::vector<uint8_t> indices;
    quantiser.map({grey.data(), 16, 16, 16}, blackAndWhite, Dither::ordered, indices);
    ASSERT_EQ(indices.size(), grey.size());
    for (size_t y = 0; y < 16; ++y) {
      for (size_t x = 0; x < 16; ++x) {
        ASSERT_EQ(indices[y * 16 + x], indices[(y % 8) * 16 + x % 8]) << "the same in every tile";
        const int threshold = kBayer[y % 8][x % 8];
        const bool white = indices[y * 16 + x] == 1;
        if (turnsWhite[threshold] < 0 && white) turnsWhite[threshold] = level;
        ASSERT_EQ(white, turnsWhite[threshold] >= 0)
            << "white at " << x << ", " << y << " stays white at every lighter level";
      }
    }
  }
  EXPECT_EQ(*std::max_element(turnsWhite.begin(), turnsWhite.end()), 128 + 12);
  EXPECT_EQ(*std::min_element(turnsWhite.begin(), turnsWhite.end()), 128 - 12);
  for (int threshold = 0; threshold < 64; ++threshold) {
    SCOPED_TRACE(threshold);
    if (threshold > 0) {
      EXPECT_LE(turnsWhite[threshold], turnsWhite[threshold - 1]) << "in the Bayer order";
    }
    EXPECT_EQ(turnsWhite[threshold] + turnsWhite[63 - threshold], 2 * 128) << "balanced";
  }
}

// In a region of many colours, a pixel whose colour is in the palette maps to it exactly, the
// palette's first and last colours as well as the rest, however the others are dithered: even
// when another palette colour lies nearer the centre of its cell.
TEST(PaletteQuantiser, APaletteColourAmongManyMapsToItselfWhateverTheDither) {
  // Eight pairs of greys three levels apart, the first of each pair four from its cell's centre
  // and the second one.
  std::vector<uint32_t> palette;
  for (uint32_t k = 0; k < 8; ++k) {
    palette.push_back(k * 0x202020 + 0x080808);
    palette.push_back(k * 0x202020 + 0x0B0B0B);
  }
  std::mt19937 random(11);
  std::vector<uint32_t> pixels(48 * 40);
  for (uint32_t& p : pixels) p = 0xFF000000u | (random() & 0xFFFFFF);
  // Every fifth pixel one of the palette's colours, among pixels that carry large errors.
  for (size_t i = 0; i < pixels.size(); i += 5) pixels[i] = 0xFF000000u | palette[i / 5 % 16];
  const DrawingPaletteQuantiser::Region region{pixels.data(), 48, 40, 48};
  DrawingPaletteQuantiser quantiser;
  for (const Dither dither : {Dither::none, Dither::ordered, Dither::diffusion}) {
    SCOPED_TRACE(static_cast<int>(dither));
    std::vector<uint8_t> indices;
    quantiser.map(region, palette, dither, indices);
    ASSERT_EQ(indices.size(), pixels.size());
    for (size_t i = 0; i < pixels.size(); i += 5) {
      ASSERT_EQ(indices[i], i / 5 % 16) << "pixel " << i;
    }
  }
}

// Error diffusion worked out by hand, between black and white: a grey of 112 maps to black and
// carries its error of 112 on, 7/16 to the right, 3/16 below left, 5/16 below and 1/16 below
// right (49, 21, 35 and 7, in whole levels). The pixel that takes a share turns white when it
// reaches 128 (its cell's centre, 132, is then nearer white) and stays black one level below.
// The other pixels are black or white exactly, which take no error and carry none.
TEST(PaletteQuantiser, ErrorDiffusionCarriesSevenThreeFiveAndOneSixteenths) {
  constexpr uint32_t kGrey = 0xFF707070, kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;
  const auto grey = [](int level) { return 0xFF000000u | static_cast<uint32_t>(level) * 0x010101; };
  struct Case {
    const char* share;
    size_t width, height;
    size_t probe;                  // the pixel that takes the share, in its row-by-row order
    int level;                     // the probe's level that the share just takes to 128
    std::vector<uint32_t> others;  // the other pixels, the probe left out
  };
  const Case cases[] = {
      {"7/16 to the right", 2, 1, 1, 128 - 49, {kGrey}},
      {"3/16 below left", 2, 2, 2, 128 - 21, {kBlack, kGrey, kWhite}},
      {"5/16 below", 1, 2, 1, 128 - 35, {kGrey}},
      {"1/16 below right", 2, 2, 3, 128 - 7, {kGrey, kWhite, kBlack}},
  };
  const std::vector<uint32_t> blackAndWhite = {0x000000, 0xFFFFFF};
  DrawingPaletteQuantiser quantiser;
  for (const Case& c : cases) {
    for (const int below : {0, 1}) {
      SCOPED_TRACE(std::string(c.share) + (below != 0 ? ", one level below" : ""));
      std::vector<uint32_t> pixels = c.others;
      pixels.insert(pixels.begin() + static_cast<std::ptrdiff_t>(c.probe), grey(c.level - below));
      std::vector<uint8_t> indices;
      quantiser.map({pixels.data(), c.width, c.height, c.width}, blackAndWhite, Dither::diffusion,
                    indices);
      ASSERT_EQ(indices.size(), pixels.size());
      EXPECT_EQ(indices[c.probe], below != 0 ? 0 : 1);
      for (size_t i = 0; i < pixels.size(); ++i) {
        if (i != c.probe) {
          EXPECT_EQ(indices[i], pixels[i] == kWhite ? 1 : 0) << i;
        }
      }
    }
  }
  // An error reaches the next row and no further: two rows below the grey, where its share to
  // the right would have taken 79 to 128, the pixel stays black.
  const std::vector<uint32_t> threeRows = {kGrey, kBlack, kWhite, kWhite, kBlack, grey(128 - 49)};
  std::vector<uint8_t> indices;
  quantiser.map({threeRows.data(), 2, 3, 2}, blackAndWhite, Dither::diffusion, indices);
  EXPECT_EQ(indices, (std::vector<uint8_t>{0, 0, 1, 1, 0, 0}));
}

// Of palette colours equally near, the first is taken: a colour listed twice maps to its first
// place, found exactly or as the nearest to a pixel's cell (here the cell centred on 132, 68, 36,
// the colour four levels of red below it or above it, so that its two places are looked at in
// either order; the other colour listed between them).
TEST(PaletteQuantiser, OfEquallyNearColoursTheFirstIsTaken) {
  for (const uint32_t colour : {0x804424u, 0x884424u}) {
    SCOPED_TRACE(colour);
    const std::vector<uint32_t> twice = {colour, 0x0000FF, colour};
    const std::vector<uint32_t> pixels = {0xFF824222, 0xFF000000 | colour, 0xFF0000FF};
    DrawingPaletteQuantiser quantiser;
    for (const Dither dither : {Dither::none, Dither::diffusion}) {
      SCOPED_TRACE(static_cast<int>(dither));
      std::vector<uint8_t> indices;
      quantiser.map({pixels.data(), 3, 1, 3}, twice, dither, indices);
      EXPECT_EQ(indices, (std::vector<uint8_t>{0, 0, 1}));
    }
  }
}
