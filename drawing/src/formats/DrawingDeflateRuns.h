#pragma once

// Splits bytes into deflate's literals and runs at distance 1 or 3 (a byte repeated, or a 3-byte
// pixel), the only matches the PNG encoder uses. The instruction set's own loop marks, a bit a
// byte, where each byte equals the one 1 and 3 before it; runs are then found and measured a word
// of those bits at a time, so that stretches of literals are passed over without a test, or a
// branch, a byte. Inlined into each instruction set's entry points.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "DrawingDeflateTable.h"

class DrawingDeflateRuns {
 public:
  // Words of work space for `n` bytes: each of the three bit sets, with zero words after it.
  static constexpr size_t wordsFor(size_t n) { return n / 64 + 3; }
  // The bytes a tokenized run may be read past its ends: 3 before, and to the end of its last
  // 64-byte word after.
  static constexpr size_t kReadBefore = 3;
  static constexpr size_t kReadAfter = 64;
  // The shortest run taken (a power of two up to 64). Shorter ones are left as literals: each run
  // costs a few mispredicted branches, more than the few bits a short one saves.
  static constexpr size_t kRunStart = 8;

  // Splits `n` bytes from `u` into literals and runs, handing each to the sink: literals(bytes,
  // count), with a count of 0 between two runs, and run(length, distance). `Isa::equalBits(u,
  // words, byte, pixel)` sets bit k of byte[] where u[k] == u[k − 1] and of pixel[] where u[k] ==
  // u[k − 3], for the first 64 × `words` bytes. `work` holds 3 × wordsFor(n) words.
  template <class Isa, class Sink>
  static DRAWING_INLINE void tokenize(const unsigned char* u, size_t n, uint64_t* work,
                                      Sink& sink) {
    const size_t words = (n + 63) / 64;
    uint64_t* byteEqual = work;
    uint64_t* pixelEqual = work + wordsFor(n);
    uint64_t* starts = work + 2 * wordsFor(n);
    Isa::equalBits(u, words, byteEqual, pixelEqual);
    // Nothing before the first byte, and nothing at or after the n-th.
    byteEqual[0] &= ~uint64_t{1};
    pixelEqual[0] &= ~uint64_t{7};
    if (n % 64 != 0) {
      byteEqual[words - 1] &= (uint64_t{1} << (n % 64)) - 1;
      pixelEqual[words - 1] &= (uint64_t{1} << (n % 64)) - 1;
    }
    byteEqual[words] = pixelEqual[words] = 0;
    // A run is taken where the next kRunStart bytes each equal the one 1 (or 3) before.
    for (size_t w = 0; w < words; ++w) {
      starts[w] = runsOfAtLeast(byteEqual[w], byteEqual[w + 1]) |
                  runsOfAtLeast(pixelEqual[w], pixelEqual[w + 1]);
    }
    starts[words] = 0;

    size_t j = 0;
    while (j < n) {
      const size_t mark = nextStart(starts, j, words, n);
      sink.literals(u + j, mark - j);  // none between two runs: no branch on which
      j = mark;
      if (j >= n) break;
      const size_t limit = std::min<size_t>(n - j, DrawingDeflateTable::kMaxRun);
      // Both measured and the longer taken (the byte run on a tie) without a branch on which.
      const size_t byteRun = onesFrom(byteEqual, j, limit);
      const size_t pixelRun = onesFrom(pixelEqual, j, limit);
      const size_t best = std::max(byteRun, pixelRun);
      const size_t distance = pixelRun > byteRun ? 3 : 1;
      sink.run(best, distance);
      j += best;
    }
  }

 private:
  static DRAWING_INLINE size_t lowestSetBit(uint64_t word) {
#if defined(__GNUC__)
    return static_cast<size_t>(__builtin_ctzll(word));
#else
    size_t bit = 0;
    while ((word & 1) == 0) {
      word >>= 1;
      ++bit;
    }
    return bit;
#endif
  }

  // Bit k set where bits k to k + kRunStart − 1 of the bit stream (`word`, then `next`) are all
  // set: pairs, then fours, eights and so on, each from two of the one before. Exact for every
  // bit of `word` (the bits of `next` lack the word after it, which none of them reaches). The
  // steps are written out (one call a span), so that the loop over words around it is a single
  // loop, which the compiler vectorises.
  template <size_t span = 1>
  static DRAWING_INLINE uint64_t runsOfAtLeast(uint64_t word, uint64_t next) {
    if constexpr (span >= kRunStart) {
      (void)next;
      return word;
    } else {
      return runsOfAtLeast<span * 2>(word & (word >> span | next << (64 - span)),
                                     next & next >> span);
    }
  }

  // The first start at or after `from`, or `n` when there is none.
  static DRAWING_INLINE size_t nextStart(const uint64_t* starts, size_t from, size_t words,
                                         size_t n) {
    size_t w = from / 64;
    uint64_t word = starts[w] & (~uint64_t{0} << (from % 64));
    while (word == 0) {
      if (++w >= words) return n;
      word = starts[w];
    }
    return w * 64 + lowestSetBit(word);
  }

  // How many bits from bit `from` on are set in a row, at most `limit`; the bit set ends in a
  // zero word. The 64 bits from `from` are looked at at once, so that a run shorter than that
  // needs one step, wherever it starts.
  static DRAWING_INLINE size_t onesFrom(const uint64_t* bits, size_t from, size_t limit) {
    size_t length = 0;
    for (;;) {
      const size_t w = from / 64, shift = from % 64;
      // The next word's bits above this one's; (x << 1) << 63 − shift, as the shift by 64 that
      // shift 0 would need is undefined.
      const uint64_t window = bits[w] >> shift | (bits[w + 1] << 1) << (63 - shift);
      if (~window != 0) return std::min(length + lowestSetBit(~window), limit);
      length += 64;
      from += 64;
      if (length >= limit) return limit;
    }
  }
};
