#pragma once

// Reduces a frame's colours to a palette of at most 256, for GIF files. A region with at most
// 256 distinct colours keeps them exactly. Otherwise median cut over a histogram of 5-bit
// channels picks the palette (each colour the mean of the pixels in its box), and each pixel
// becomes the palette colour nearest (in RGB distance) to its histogram cell, optionally
// dithered: ordered (an 8 × 8 Bayer pattern, stable from frame to frame) or by error diffusion
// (Floyd–Steinberg). Alpha is ignored: colours are opaque.

#include <cstddef>
#include <cstdint>
#include <vector>

class DrawingPaletteQuantiser {
 public:
  enum class Dither { none, ordered, diffusion };

  // A rectangle of packed 0xAARRGGBB pixels: `width` × `height`, rows `stride` pixels apart.
  struct Region {
    const uint32_t* pixels;
    size_t width;
    size_t height;
    size_t stride;
  };

  // The palette (0x00RRGGBB, at most `colours` of them, 1 to 256) for a region: its own colours
  // when they are few enough, else the median cut's.
  std::vector<uint32_t> choosePalette(const Region& region, int colours = 256);

  // One palette index a pixel, row by row, for the region mapped to `palette`. A colour that is
  // in the palette maps to it exactly (and is not dithered when every colour of the region is).
  void map(const Region& region, const std::vector<uint32_t>& palette, Dither dither,
           std::vector<uint8_t>& indices);

 private:
  static constexpr int kCells = 1 << 15;
  bool exactColours(const Region& region, size_t most);
  uint8_t nearest(int cell);
  void prepareLookup(const std::vector<uint32_t>& palette);

  std::vector<uint32_t> distinct_;       // the region's colours, when few
  std::vector<uint32_t> histogram_;      // pixels a 5-bit cell
  std::vector<uint32_t> sums_;           // red, green, blue sums a cell
  std::vector<uint16_t> lookup_;         // palette index + 1 a cell, 0 while not computed
  std::vector<uint32_t> lookupPalette_;  // the palette the lookup is for
  std::vector<int> paletteRed_, paletteGreen_, paletteBlue_;
  std::vector<int> byRed_;                // palette indices in order of red, for the search
  std::vector<bool> holdsPaletteColour_;  // a cell a palette colour lies in
  std::vector<int> errors_;               // error diffusion's carried errors, two rows
};
