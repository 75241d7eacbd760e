// Median-cut palettes, and mapping pixels to them plain, ordered-dithered or error-diffused.

#include "DrawingPaletteQuantiser.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Drops the top byte, so pixels that differ only there count as one colour.
constexpr uint32_t kRgb = 0xFFFFFF;

// Packs the top 5 bits of each channel into one of 32768 cells. For example (200, 100, 50) becomes
// 25, 12, 6, which is 25 * 1024 + 12 * 32 + 6 = 25990.
int cellOf(int red, int green, int blue) {
  return (red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3);
}

int cellOf(uint32_t pixel) {
  return cellOf(static_cast<int>(pixel >> 16 & 0xFF), static_cast<int>(pixel >> 8 & 0xFF),
                static_cast<int>(pixel & 0xFF));
}

// An open-addressed set of up to 256 colours, each with its palette index: exact colours are
// found in a few probes.
class ColourTable {
 public:
  void clear() {
    // The values need no reset, as they are read only behind a matching key.
    keys_.fill(kEmpty);
    size_ = 0;
  }
  // The colour's index, or -1.
  int find(uint32_t colour) const {
    // Ends at the colour or at an empty slot, so the table must not fill up. Its fullest use is
    // exactColours(), which stops at 257 colours of 1024 slots.
    for (size_t slot = hash(colour);; slot = (slot + 1) & kMask) {
      if (keys_[slot] == colour) return values_[slot];
      if (keys_[slot] == kEmpty) return -1;
    }
  }
  // False when the colour was there already.
  bool insert(uint32_t colour, int value) {
    for (size_t slot = hash(colour);; slot = (slot + 1) & kMask) {
      // The first index stays, so a colour repeated in a palette maps to its earliest place.
      if (keys_[slot] == colour) return false;
      if (keys_[slot] == kEmpty) {
        keys_[slot] = colour;
        values_[slot] = static_cast<int16_t>(value);
        ++size_;
        return true;
      }
    }
  }
  size_t size() const { return size_; }

 private:
  static constexpr size_t kSlots = 1024, kMask = kSlots - 1;  // at most a quarter full
  static constexpr uint32_t kEmpty = 0xFFFFFFFF;              // no 0x00RRGGBB colour
  // The product wraps at 32 bits and its top 10 bits are the slot, 0 to 1023; the shift has to
  // change along with kSlots.
  static size_t hash(uint32_t colour) { return (colour * 2654435761u) >> 22; }
  // These start as 0, which is black and not the empty mark, so clear() must run before the first
  // find or insert.
  std::array<uint32_t, kSlots> keys_{};
  std::array<int16_t, kSlots> values_{};
  size_t size_ = 0;
};

// 8 × 8 Bayer thresholds, 0..63.
constexpr uint8_t kBayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                  {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                  {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                  {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
// The ordered pattern's reach: about half the typical distance between 256 palette colours.
constexpr int kOrderedSpread = 24;

// Used in turn by exactColours() and prepareLookup(), each clearing it first, so its contents last
// only until the next of those calls on the thread.
thread_local ColourTable colourTable;

}  // namespace

// Collects the distinct colours in distinct_, in order of appearance. Gives up at the first colour
// beyond `most`, leaving distinct_ incomplete, so the list is good only when this returns true.
bool DrawingPaletteQuantiser::exactColours(const Region& region, size_t most) {
  ColourTable& table = colourTable;
  table.clear();
  distinct_.clear();
  uint32_t previous = 0xFFFFFFFF;
  for (size_t y = 0; y < region.height; ++y) {
    const uint32_t* row = region.pixels + y * region.stride;
    for (size_t x = 0; x < region.width; ++x) {
      const uint32_t colour = row[x] & kRgb;
      // Runs of one colour skip the table. The starting value cannot match, since masked colours
      // have a zero top byte.
      if (colour == previous) continue;
      previous = colour;
      if (table.insert(colour, 0)) {
        if (table.size() > most) return false;
        distinct_.push_back(colour);
      }
    }
  }
  return true;
}

namespace {

// A box of the median cut: a run of `cells`, its pixels, and its longest side.
struct MedianCutBox {
  // A half-open range: end is one past the last cell.
  size_t begin, end;  // into the cells
  uint64_t pixels;
  int channel;  // the longest side: 0 red, 1 green, 2 blue
  int length;
};

// Undoes the packing of cellOf: channel 1 of cell 25990 is 25990 >> 5 = 812, and 812 & 31 = 12.
int channelOf(int cell, int channel) {
  return cell >> (10 - 5 * channel) & 31;
}

MedianCutBox measure(const std::vector<int>& cells, const std::vector<uint32_t>& histogram,
                     size_t begin, size_t end) {
  MedianCutBox box{begin, end, 0, 0, 0};
  int low[3] = {31, 31, 31}, high[3] = {0, 0, 0};
  for (size_t i = begin; i < end; ++i) {
    box.pixels += histogram[cells[i]];
    for (int c = 0; c < 3; ++c) {
      low[c] = std::min(low[c], channelOf(cells[i], c));
      high[c] = std::max(high[c], channelOf(cells[i], c));
    }
  }
  for (int c = 0; c < 3; ++c) {
    // On a tie the earlier channel wins, red before green before blue. A single cell keeps length
    // 0.
    if (high[c] - low[c] > box.length) {
      box.length = high[c] - low[c];
      box.channel = c;
    }
  }
  return box;
}

// Median cut: the box with the most pixels times its longest side squared is cut across that
// side where half its pixels lie on each side, until there are `most` boxes or every box is a
// single cell. Sorts runs of `cells` as it goes.
std::vector<MedianCutBox> medianCut(std::vector<int>& cells, const std::vector<uint32_t>& histogram,
                                    size_t most) {
  std::vector<MedianCutBox> boxes{measure(cells, histogram, 0, cells.size())};
  while (boxes.size() < most) {
    size_t chosen = boxes.size();
    uint64_t best = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      const uint64_t length = static_cast<uint64_t>(boxes[i].length);
      // The squared length favours spread over mere numbers: 100 pixels over a side of 20 weigh
      // 40000, while 1000 pixels over a side of 4 weigh 16000.
      const uint64_t weight = boxes[i].pixels * length * length;
      if (boxes[i].end - boxes[i].begin > 1 && weight > best) {
        best = weight;
        chosen = i;
      }
    }
    if (chosen == boxes.size()) break;  // every box is a single cell
    // A copy, because boxes[chosen] is overwritten below before box.end is used for the second
    // half.
    const MedianCutBox box = boxes[chosen];
    const int channel = box.channel;
    // Only this box's run is reordered, so the ranges of the other boxes still hold the same
    // cells.
    std::sort(cells.begin() + static_cast<std::ptrdiff_t>(box.begin),
              cells.begin() + static_cast<std::ptrdiff_t>(box.end),
              [&](int a, int b) { return channelOf(a, channel) < channelOf(b, channel); });
    uint64_t below = 0;
    size_t cut = box.begin + 1;
    // Stops short of the last cell so that both halves get at least one. Counts of 5, 1, 1, 1 are
    // cut after the first; 1, 1, 8 are cut before the last.
    for (size_t i = box.begin; i + 1 < box.end; ++i) {
      below += histogram[cells[i]];
      cut = i + 1;
      if (below * 2 >= box.pixels) break;
    }
    boxes[chosen] = measure(cells, histogram, box.begin, cut);
    boxes.push_back(measure(cells, histogram, cut, box.end));
  }
  return boxes;
}

}  // namespace

// The result is sorted, free of duplicates and may be shorter than asked for. Few enough colours
// are returned as they are; otherwise the pixels are counted by cell and the cells divided by
// median cut.
std::vector<uint32_t> DrawingPaletteQuantiser::choosePalette(const Region& region, int colours) {
  const size_t most = static_cast<size_t>(std::clamp(colours, 1, 256));
  if (exactColours(region, most)) {
    // Sorting makes the palette independent of where the colours lie in the picture, so the same
    // set gives an equal palette and prepareLookup() can keep its tables.
    std::sort(distinct_.begin(), distinct_.end());
    return distinct_;
  }

  histogram_.assign(kCells, 0);
  sums_.assign(static_cast<size_t>(kCells) * 3, 0);
  for (size_t y = 0; y < region.height; ++y) {
    const uint32_t* row = region.pixels + y * region.stride;
    for (size_t x = 0; x < region.width; ++x) {
      const uint32_t pixel = row[x];
      const int cell = cellOf(pixel);
      ++histogram_[cell];
      // The sums use all 8 bits, so the palette's colours are finer than the 5-bit cells that
      // group them.
      sums_[cell * 3] += pixel >> 16 & 0xFF;
      sums_[cell * 3 + 1] += pixel >> 8 & 0xFF;
      sums_[cell * 3 + 2] += pixel & 0xFF;
    }
  }
  std::vector<int> cells;
  for (int cell = 0; cell < kCells; ++cell) {
    // Leaving out empty cells means that each box has pixels, and the mean below has no zero
    // divisor.
    if (histogram_[cell] != 0) cells.push_back(cell);
  }

  // Each box's colour is the mean of its pixels.
  std::vector<uint32_t> palette;
  for (const MedianCutBox& box : medianCut(cells, histogram_, most)) {
    uint64_t sum[3] = {0, 0, 0};
    for (size_t i = box.begin; i < box.end; ++i) {
      for (int c = 0; c < 3; ++c) sum[c] += sums_[cells[i] * 3 + c];
    }
    uint32_t colour = 0;
    for (int c = 0; c < 3; ++c) {
      // Adding half the divisor rounds to the nearest level: a sum of 10 over 4 pixels gives (10 +
      // 2) / 4 = 3.
      colour = colour << 8 | static_cast<uint32_t>((sum[c] + box.pixels / 2) / box.pixels);
    }
    palette.push_back(colour);
  }
  // std::unique drops only neighbours, so boxes with the same mean must be brought together first.
  std::sort(palette.begin(), palette.end());
  palette.erase(std::unique(palette.begin(), palette.end()), palette.end());
  return palette;
}

void DrawingPaletteQuantiser::prepareLookup(const std::vector<uint32_t>& palette) {
  ColourTable& table = colourTable;
  table.clear();
  // Filled even when the palette is unchanged, because choosePalette() may have used the thread's
  // table since.
  for (size_t i = 0; i < palette.size(); ++i) table.insert(palette[i] & kRgb, static_cast<int>(i));
  // With the same palette the cells already searched by nearest() stay valid, which saves work
  // from frame to frame under a shared palette.
  if (palette == lookupPalette_ && lookup_.size() == kCells) return;
  lookupPalette_ = palette;
  // 0 marks a cell not searched yet; a found index is stored plus one. Index 255 becomes 256,
  // hence entries wider than a byte.
  lookup_.assign(kCells, 0);
  // A quick test before the hash table: a colour whose cell holds no palette colour cannot be an
  // exact match.
  holdsPaletteColour_.assign(kCells, false);
  paletteRed_.clear();
  paletteGreen_.clear();
  paletteBlue_.clear();
  byRed_.clear();
  for (const uint32_t colour : palette) {
    paletteRed_.push_back(static_cast<int>(colour >> 16 & 0xFF));
    paletteGreen_.push_back(static_cast<int>(colour >> 8 & 0xFF));
    paletteBlue_.push_back(static_cast<int>(colour & 0xFF));
    holdsPaletteColour_[static_cast<size_t>(cellOf(colour))] = true;
    byRed_.push_back(static_cast<int>(byRed_.size()));
  }
  std::stable_sort(byRed_.begin(), byRed_.end(),
                   [this](int a, int b) { return paletteRed_[a] < paletteRed_[b]; });
}

// Needs prepareLookup() first and a palette that is not empty. The answer is for the cell's
// centre, so all colours of a cell share it; cell value 25 covers 200 to 207 and is taken as 204.
uint8_t DrawingPaletteQuantiser::nearest(int cell) {
  if (lookup_[cell] != 0) return static_cast<uint8_t>(lookup_[cell] - 1);
  // The palette colour nearest the cell's centre: searched outwards in order of red from the
  // centre's red, each way until the red difference alone is no nearer than the best so far.
  const int red = (cell >> 10 & 31) << 3 | 4, green = (cell >> 5 & 31) << 3 | 4,
            blue = (cell & 31) << 3 | 4;
  const auto start = std::lower_bound(byRed_.begin(), byRed_.end(), red,
                                      [this](int index, int r) { return paletteRed_[index] < r; });
  // The starting distance is above any real one, at most 3 * 255 * 255 = 195075, so the first
  // colour considered replaces it.
  int best = byRed_.empty() ? 0 : byRed_.front(), bestDistance = 1 << 30;
  const auto consider = [&](int index) {
    const int dr = paletteRed_[index] - red, dg = paletteGreen_[index] - green,
              db = paletteBlue_[index] - blue;
    const int distance = dr * dr + dg * dg + db * db;
    // Equal distances go to the lower index, so the result does not depend on the direction of the
    // search.
    if (distance < bestDistance || (distance == bestDistance && index < best)) {
      bestDistance = distance;
      best = index;
    }
    return dr * dr;
  };
  for (auto up = start; up != byRed_.end(); ++up) {
    // Red differences only grow from here on: with a best of 100, a red 11 away gives 121 and ends
    // the search. An equal value goes on, for the tie rule.
    if (consider(*up) > bestDistance) break;
  }
  for (auto down = start; down != byRed_.begin();) {
    if (consider(*--down) > bestDistance) break;
  }
  lookup_[cell] = static_cast<uint16_t>(best + 1);
  return static_cast<uint8_t>(best);
}

// Writes one index per pixel, rows packed without the region's stride. An exact mapping is tried
// first; once a colour is missing from the palette, the pass for the chosen dither starts over and
// overwrites what was written.
void DrawingPaletteQuantiser::map(const Region& region, const std::vector<uint32_t>& palette,
                                  Dither dither, std::vector<uint8_t>& indices) {
  indices.resize(region.width * region.height);
  if (palette.empty()) {
    std::fill(indices.begin(), indices.end(), 0);
    return;
  }
  prepareLookup(palette);
  const ColourTable& table = colourTable;

  // Every colour in the palette: an exact mapping, undithered.
  bool exact = true;
  uint32_t previous = 0xFFFFFFFF;
  int previousIndex = 0;
  for (size_t y = 0; y < region.height && exact; ++y) {
    const uint32_t* row = region.pixels + y * region.stride;
    uint8_t* out = indices.data() + y * region.width;
    for (size_t x = 0; x < region.width; ++x) {
      const uint32_t colour = row[x] & kRgb;
      if (colour != previous) {
        previousIndex = table.find(colour);
        previous = colour;
        if (previousIndex < 0) {
          exact = false;
          break;
        }
      }
      out[x] = static_cast<uint8_t>(previousIndex);
    }
  }
  if (exact) return;

  if (dither == Dither::diffusion) {
    // Floyd–Steinberg: each pixel's error, in sixteenths, carried right and to the row below.
    const size_t w = region.width;
    // Two rows of three channels with a spare pixel at each end, so the errors pushed left and
    // right of the edges need no checks. Pixel x has its error at x + 1.
    errors_.assign((w + 2) * 3 * 2, 0);
    int* current = errors_.data();
    int* next = errors_.data() + (w + 2) * 3;
    for (size_t y = 0; y < region.height; ++y) {
      const uint32_t* row = region.pixels + y * region.stride;
      uint8_t* out = indices.data() + y * w;
      std::fill(next, next + (w + 2) * 3, 0);
      for (size_t x = 0; x < w; ++x) {
        const uint32_t pixel = row[x] & kRgb;
        const int found =
            holdsPaletteColour_[static_cast<size_t>(cellOf(pixel))] ? table.find(pixel) : -1;
        int* here = current + (x + 1) * 3;
        // An exact colour ignores the error that reached it and passes none on, so areas in
        // palette colours stay free of speckle.
        if (found >= 0) {
          out[x] = static_cast<uint8_t>(found);
          continue;
        }
        int wanted[3];
        for (int c = 0; c < 3; ++c) {
          const int value = static_cast<int>(pixel >> (16 - 8 * c) & 0xFF);
          // The carried error is in sixteenths: a value of 100 with -40 carried becomes 100 - 2 =
          // 98. Clamping keeps the channels within what cellOf() can pack.
          wanted[c] = std::clamp(value + here[c] / 16, 0, 255);
        }
        const uint8_t index = nearest(cellOf(wanted[0], wanted[1], wanted[2]));
        out[x] = index;
        const int got[3] = {paletteRed_[index], paletteGreen_[index], paletteBlue_[index]};
        for (int c = 0; c < 3; ++c) {
          // Measured from the wanted colour and not from the cell's centre, so the coarseness of
          // the lookup is carried on as well.
          const int error = wanted[c] - got[c];
          // The shares 7, 3, 5 and 1 add up to 16: an error of 8 spreads as 56, 24, 40 and 8,
          // which is 128 sixteenths.
          here[3 + c] += error * 7;
          next[x * 3 + c] += error * 3;
          next[(x + 1) * 3 + c] += error * 5;
          next[(x + 2) * 3 + c] += error;
        }
      }
      // The row just filled becomes the current one; the old one is cleared at the top of the
      // loop.
      std::swap(current, next);
    }
    return;
  }

  // Each threshold as an offset centred on 0, rounded to the nearest level: as many up as down.
  int ordered[8][8];
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 8; ++column) {
      // Threshold 0 gives -31.5 * 24 / 64 = -11.8, rounded to -12, and threshold 63 gives 12.
      ordered[row][column] =
          static_cast<int>(std::lround((kBayer[row][column] - 31.5) * kOrderedSpread / 64.0));
    }
  }
  for (size_t y = 0; y < region.height; ++y) {
    const uint32_t* row = region.pixels + y * region.stride;
    uint8_t* out = indices.data() + y * region.width;
    // The exact pass may have left previousIndex at -1; starting with no previous colour forces a
    // fresh lookup before it is used.
    previous = 0xFFFFFFFF;
    for (size_t x = 0; x < region.width; ++x) {
      const uint32_t colour = row[x] & kRgb;
      if (dither == Dither::none) {
        if (colour != previous) {
          previous = colour;
          const int cell = cellOf(colour);
          const int found =
              holdsPaletteColour_[static_cast<size_t>(cell)] ? table.find(colour) : -1;
          previousIndex = found >= 0 ? found : nearest(cell);
        }
        out[x] = static_cast<uint8_t>(previousIndex);
        continue;
      }
      const int found =
          holdsPaletteColour_[static_cast<size_t>(cellOf(colour))] ? table.find(colour) : -1;
      if (found >= 0) {
        out[x] = static_cast<uint8_t>(found);
        continue;
      }
      // One offset for all three channels shifts brightness rather than hue; the pattern repeats
      // every 8 pixels from the region's corner.
      const int offset = ordered[y & 7][x & 7];
      const int red = std::clamp(static_cast<int>(colour >> 16) + offset, 0, 255);
      const int green = std::clamp(static_cast<int>(colour >> 8 & 0xFF) + offset, 0, 255);
      const int blue = std::clamp(static_cast<int>(colour & 0xFF) + offset, 0, 255);
      out[x] = nearest(cellOf(red, green, blue));
    }
  }
}
