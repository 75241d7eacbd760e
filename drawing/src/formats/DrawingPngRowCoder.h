#pragma once

// The PNG encoder's rows, written once and compiled into each instruction set's unit: rows as RGB
// bytes, PNG's five filters, the choice of filter per row, and the rows of a
// sample or a band through the run finder into symbol counts or deflate codes. `Isa` gives that
// instruction set's own loops: the sum of magnitudes (`static uint64_t sum(bytes, n)`), packed
// pixels as RGB bytes (`static void toRgb(pixels, count, rgb)`, as Colour::toRgbBytes) and the run
// finder's bit sets (`static void equalBits(bytes, words, byte, pixel)`, see DrawingDeflateRuns);
// everything here is inlined into its entry points, so that it is compiled for it.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include <libdeflate.h>

#include "DrawingDeflateBitWriter.h"
#include "DrawingDeflateRuns.h"
#include "DrawingDeflateTable.h"
#include "DrawingPixelView.h"

template <class Isa>
class DrawingPngRowCoder {
 public:
  // The symbol frequencies of a sample of rows. Where literals are few in it (a flat picture),
  // matches against the row above are looked for: a quarter of the sample is counted again with
  // them, each row filtered after the one above it. Where that finds some, four times the change
  // is added, and every distance they may take counted once, which tells the table, and through
  // it encodeBand, to look for them.
  static DRAWING_INLINE std::vector<uint64_t> sampleFrequencies(const DrawingPixelReadView& image) {
    constexpr size_t kSampleRows = 64;
    const size_t n = image.width * 3;
    const size_t step = std::max<size_t>(1, image.height / kSampleRows);
    Rows rows(n);
    std::vector<uint64_t> frequencies(DrawingDeflateTable::kSymbols, 0);
    std::fill(frequencies.begin(), frequencies.begin() + DrawingDeflateTable::kLiteralCodes, 1);
    countSample(image, rows, step / 2, step, frequencies, nullptr);
    uint64_t literals = 0;
    for (size_t i = 0; i < 256; ++i) literals += frequencies[i] - 1;
    const uint64_t sampled = (image.height - step / 2 + step - 1) / step * (n + 1);
    constexpr uint64_t kFewLiterals = 16;  // at most one byte in this many
    if (image.height < 2 || n + 1 < DrawingDeflateRuns::kRowMatchStart ||
        literals * kFewLiterals > sampled) {
      return frequencies;
    }
    constexpr size_t kRecounted = 4;  // one sampled row in this many
    std::vector<uint64_t> plain(frequencies.size(), 0), matched(frequencies.size(), 0);
    countSample(image, rows, step / 2, kRecounted * step, plain, &matched);
    uint64_t farMatches = 0;
    for (size_t code = 0; code < DrawingDeflateTable::kDistanceCodes; ++code) {
      if (code != 0 && code != 2) farMatches += matched[DrawingDeflateTable::kLiteralCodes + code];
    }
    if (farMatches == 0) return frequencies;  // none found: the table as without them
    for (size_t i = 0; i < frequencies.size(); ++i) {
      const auto changed = static_cast<int64_t>(frequencies[i]) +
                           static_cast<int64_t>(kRecounted) *
                               (static_cast<int64_t>(matched[i]) - static_cast<int64_t>(plain[i]));
      const int64_t least = i < DrawingDeflateTable::kLiteralCodes ? 1 : 0;
      frequencies[i] = static_cast<uint64_t>(std::max(changed, least));
    }
    // (Found only where every distance below is within deflate's reach.)
    const size_t reach = 3 * DrawingDeflateRuns::kRowMatchShifts;
    for (size_t distance = n + 1 > reach ? n + 1 - reach : 1; distance <= n + 1 + reach;
         ++distance) {
      uint64_t& count =
          frequencies[DrawingDeflateTable::kLiteralCodes +
                      static_cast<size_t>(DrawingDeflateTable::distanceSymbol(distance))];
      count = std::max<uint64_t>(count, 1);
    }
    return frequencies;
  }

  static DRAWING_INLINE uint32_t encodeBand(const DrawingPixelReadView& image,
                                            const DrawingDeflateTable& table, size_t first,
                                            size_t last, bool finalBand,
                                            DrawingDeflateBitWriter::Bytes& out) {
    const size_t n = image.width * 3;
    Rows rows(n);
    DrawingDeflateBitWriter bits(out);
    // Room for the band at three quarters of its filtered bytes at once, which holds all but
    // the least compressible images without growing (the room is left unset: its pages are
    // touched only as the codes fill them).
    bits.reserve((last - first) * (n + 1) / 4 * 3 + 4096);
    table.writeHeader(bits, finalBand);
    DrawingDeflateTable::Coder sink{bits, table};
    uint32_t adler = 1;
    // The row above as filtered, for matches against it (none for the band's first row).
    const unsigned char* above = nullptr;
    for (size_t y = first; y < last; ++y) {
      if (y == first) {
        loadRows(image, y, rows);
      } else {
        std::swap(rows.current, rows.previous);
        Isa::toRgb(image.pixels + y * image.stride, image.width, rows.current.data());
      }
      if (y + 1 < last) prefetchRow(image, y + 1);
      const size_t filter = filterRow(rows, n);
      const unsigned char* filtered = rows.filteredRow(filter);
      // At most 15 bits a byte, plus the end of block.
      bits.reserve(2 * (n + 1) + 16);
      DrawingDeflateRuns::tokenize<Isa>(filtered, n + 1, rows.runBits.data(), sink, above);
      adler = libdeflate_adler32(adler, filtered, n + 1);
      if (table.rowMatches) {
        above = filtered;
        rows.keep(filter);  // the next row filtered into a spare place, this one kept
      }
    }
    bits.put(table.endCode, table.endBits);
    if (!finalBand) {
      bits.put(0, 3);  // a stored block, not final
      bits.alignToByte();
      bits.put(0xFFFF0000u, 32);  // LEN 0, NLEN 0xFFFF
    }
    bits.end();
    return adler;
  }

 private:
  // Work space for one band of rows: the current and previous rows as RGB bytes, and six places
  // for the five filtered versions of a row (the sixth keeping the row above where it is matched
  // against), each led by its filter type byte, with room before and after it that the run finder
  // may read; and the run finder's bit sets.
  struct Rows {
    static constexpr size_t kBefore = 32;
    explicit Rows(size_t rowBytes)
        : stride(rowBytes + 1 + kBefore + DrawingDeflateRuns::kReadAfter),
          current(stride, 0),
          previous(stride, 0),
          filtered(kBefore + 6 * stride, 0),
          runBits(3 * DrawingDeflateRuns::wordsFor(rowBytes + 1), 0) {}
    // Filter f's row: its type byte, then the filtered bytes. The room after a row (before the
    // next place or the end) holds what the run finder reads past it, there or as the row above.
    static_assert(kBefore + DrawingDeflateRuns::kReadAfter >= DrawingDeflateRuns::kAboveReadAfter,
                  "room for reading the row above");
    unsigned char* filteredRow(size_t f) { return filtered.data() + kBefore + place[f] * stride; }
    // Keeps filter f's row where it is: the next row's filter f goes to the spare place.
    void keep(size_t f) { std::swap(place[f], place[5]); }
    std::array<size_t, 6> place = {0, 1, 2, 3, 4, 5};  // filter f's place; the spare one last
    size_t stride;
    std::vector<unsigned char> current;
    std::vector<unsigned char> previous;
    std::vector<unsigned char> filtered;
    std::vector<uint64_t> runBits;
  };

  // Adds the frequencies of every `step`th row from `first` on to `plain`; with `matched`, each
  // row is filtered after the one above it and also counted with matches against it there.
  static DRAWING_INLINE void countSample(const DrawingPixelReadView& image, Rows& rows,
                                         size_t first, size_t step, std::vector<uint64_t>& plain,
                                         std::vector<uint64_t>* matched) {
    const size_t n = image.width * 3;
    DrawingDeflateTable::Counter sink{plain};
    for (size_t y = first; y < image.height; y += step) {
      const unsigned char* above = nullptr;
      if (matched != nullptr && y > 0) {
        loadRows(image, y - 1, rows);
        const size_t filter = filterRow(rows, n);
        above = rows.filteredRow(filter);
        rows.keep(filter);
        std::swap(rows.current, rows.previous);
        Isa::toRgb(image.pixels + y * image.stride, image.width, rows.current.data());
      } else {
        loadRows(image, y, rows);
      }
      if (y + step < image.height) {
        prefetchRow(image, y + step - 1);
        prefetchRow(image, y + step);
      }
      const unsigned char* filtered = rows.filteredRow(filterRow(rows, n));
      DrawingDeflateRuns::tokenize<Isa>(filtered, n + 1, rows.runBits.data(), sink);
      if (matched != nullptr) {
        DrawingDeflateTable::Counter withAbove{*matched};
        DrawingDeflateRuns::tokenize<Isa>(filtered, n + 1, rows.runBits.data(), withAbove, above);
        withAbove.finish();
      }
    }
    sink.finish();
  }

  // Asks for row y's pixels to be brought into the cache while the row before is coded, so that
  // converting it waits less on memory.
  static DRAWING_INLINE void prefetchRow(const DrawingPixelReadView& image, size_t y) {
#if defined(__GNUC__)
    const auto* row = reinterpret_cast<const char*>(image.pixels + y * image.stride);
    const size_t bytes = image.width * sizeof(uint32_t);
    for (size_t at = 0; at < bytes; at += 64) __builtin_prefetch(row + at);
#else
    (void)image;
    (void)y;
#endif
  }

  // Loads row y as RGB bytes into rows.current, and row y − 1 (zeros above the first) into
  // rows.previous.
  static DRAWING_INLINE void loadRows(const DrawingPixelReadView& image, size_t y, Rows& rows) {
    const size_t n = image.width * 3;
    if (y == 0) {
      std::fill(rows.previous.begin(), rows.previous.begin() + static_cast<std::ptrdiff_t>(n), 0);
    } else {
      Isa::toRgb(image.pixels + (y - 1) * image.stride, image.width, rows.previous.data());
    }
    Isa::toRgb(image.pixels + y * image.stride, image.width, rows.current.data());
  }

  // Applies PNG filter `f` (RFC 2083: None, Sub, Up, Average, Paeth, with a pixel of 3 bytes) to
  // bytes [begin, end) of row `x` under row `up`, into the same places of `out` (apart from both).
  // Each filter is a plain loop over bytes, which the compiler vectorises.
  static DRAWING_INLINE void applyFilter(size_t f, const unsigned char* __restrict x,
                                         const unsigned char* __restrict up,
                                         unsigned char* __restrict out, size_t begin, size_t end) {
    // The first pixel's bytes have no left neighbour (taken as 0).
    for (; begin < end && begin < 3; ++begin) {
      const unsigned left = 0, above = up[begin];
      const unsigned predicted = f == 0 ? 0 : f == 1 ? left : f == 3 ? above >> 1 : above;
      out[begin] = static_cast<unsigned char>(x[begin] - predicted);
    }
    switch (f) {
      case 0:
        if (end > begin) std::memcpy(out + begin, x + begin, end - begin);
        break;
      case 1:
        for (size_t i = begin; i < end; ++i) out[i] = static_cast<unsigned char>(x[i] - x[i - 3]);
        break;
      case 2:
        for (size_t i = begin; i < end; ++i) out[i] = static_cast<unsigned char>(x[i] - up[i]);
        break;
      case 3:
        for (size_t i = begin; i < end; ++i) {
          const unsigned a = x[i - 3], b = up[i];
          // (a + b) / 2 without leaving eight bits.
          out[i] = static_cast<unsigned char>(x[i] - ((a & b) + ((a ^ b) >> 1)));
        }
        break;
      default:
        for (size_t i = begin; i < end; ++i) {
          const int16_t a = x[i - 3], b = up[i], c = up[i - 3];
          const int16_t toB = static_cast<int16_t>(b - c), toA = static_cast<int16_t>(a - c);
          const int16_t pa = static_cast<int16_t>(toB < 0 ? -toB : toB);
          const int16_t pb = static_cast<int16_t>(toA < 0 ? -toA : toA);
          const int16_t both = static_cast<int16_t>(toA + toB);
          const int16_t pc = static_cast<int16_t>(both < 0 ? -both : both);
          // The choice as masks, not branches, so that every copy of the loop is vectorised.
          const auto useA = static_cast<int16_t>(-static_cast<int16_t>((pa <= pb) & (pa <= pc)));
          const auto useB = static_cast<int16_t>(-static_cast<int16_t>(pb <= pc));
          const auto bOrC = static_cast<int16_t>(c ^ ((b ^ c) & useB));
          const auto predicted = static_cast<int16_t>(bOrC ^ ((a ^ bOrC) & useA));
          out[i] = static_cast<unsigned char>(x[i] - predicted);
        }
        break;
    }
  }

  // Chooses the current row's filter as the one whose output, read as signed bytes, has the
  // smallest sum of magnitudes (ties go to the lower type), filters the row with it into its
  // place in rows.filtered after the type byte, and returns it. A row of 1024 bytes or more is
  // judged on about a quarter of them (every fourth run of 256: runs long enough that each
  // filter's loop over one runs at its full speed), which picks nearly always the same filter at
  // a fraction of the cost; the chosen filter then runs over the rest of the row.
  static DRAWING_INLINE size_t filterRow(Rows& rows, size_t n) {
    constexpr size_t kBlock = 256, kEvery = 4;
    const unsigned char* x = rows.current.data();
    const unsigned char* up = rows.previous.data();
    const bool sampled = n >= kBlock * kEvery;
    size_t best = 0;
    uint64_t bestCost = UINT64_MAX;
    for (size_t f = 0; f < 5; ++f) {
      unsigned char* out = rows.filteredRow(f) + 1;
      uint64_t cost = 0;
      if (sampled) {
        for (size_t at = 0; at + kBlock <= n; at += kBlock * kEvery) {
          applyFilter(f, x, up, out, at, at + kBlock);
          cost += Isa::sum(out + at, kBlock);
        }
      } else {
        applyFilter(f, x, up, out, 0, n);
        cost = Isa::sum(out, n);
      }
      if (cost < bestCost) {
        best = f;
        bestCost = cost;
      }
    }
    unsigned char* chosen = rows.filteredRow(best);
    chosen[0] = static_cast<unsigned char>(best);
    if (sampled) {
      // The runs judged are filtered already; the rest of the row is filtered around them.
      size_t from = 0;
      for (size_t at = 0; at + kBlock <= n; at += kBlock * kEvery) {
        applyFilter(best, x, up, chosen + 1, from, at);
        from = at + kBlock;
      }
      applyFilter(best, x, up, chosen + 1, from, n);
    }
    return best;
  }
};
