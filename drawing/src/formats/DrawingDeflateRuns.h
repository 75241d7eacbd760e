#pragma once

// Splits a row's bytes into deflate's literals, runs at distance 1 or 3 (a byte repeated, or a
// 3-byte pixel) and, where asked, long matches against the row above. The instruction set's own
// loop marks, a bit a byte, where each byte equals the one 1 and 3 before it; runs are then found
// and measured a word of those bits at a time, so that stretches of literals are passed over
// without a test, or a branch, a byte. Matches against the row above are looked for only at the
// literals, and taken only when long: each costs some 20 bits, and flat pictures (where literals
// are few) gain from them, at edges that repeat a few pixels to either side a row further down.
// Inlined into each instruction set's entry points.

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
  // Matches against the row above: the shortest taken, and how many pixels to either side of the
  // byte straight above they may start (distance: the row's bytes, plus 3 a pixel).
  static constexpr size_t kRowMatchStart = 128;
  static constexpr size_t kRowMatchShifts = 16;
  // The literals searched at once for where a match against the row above may start.
  static constexpr size_t kRowMatchWindow = 64;
  // The bytes the row above may be read past its end.
  static constexpr size_t kAboveReadAfter = 80;

  // Splits the `n` bytes of a row from `u` into literals and runs, handing each to the sink:
  // literals(bytes, count), with a count of 0 between two runs or matches, run(length, distance)
  // and, when `above` (the `n` bytes that came just before, readable kAboveReadAfter past them)
  // is given, match(length, distance). `Isa::equalBits(u, words, byte, pixel)` sets bit k of byte[]
  // where u[k] == u[k − 1] and of pixel[] where u[k] == u[k − 3], for the first 64 × `words` bytes.
  // `work` holds 3 × wordsFor(n) words.
  template <class Isa, class Sink>
  static DRAWING_INLINE void tokenize(const unsigned char* u, size_t n, uint64_t* work, Sink& sink,
                                      const unsigned char* above = nullptr) {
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
    // Where a match against the row above may start: far enough from the row's end, and none in
    // rows so long that the row above is out of deflate's reach.
    const size_t matchEnd =
        above != nullptr && n >= kRowMatchStart && rowAboveInReach(n) ? n - kRowMatchStart + 1 : 0;
    while (j < n) {
      const size_t mark = nextStart(starts, j, words, n);
      // The run there (none at the row's end), both measured and the longer taken (the byte run
      // on a tie) without a branch on which.
      const size_t limit = std::min<size_t>(n - mark, DrawingDeflateTable::kMaxRun);
      const size_t byteRun = onesFrom(byteEqual, mark, limit);
      // (A byte run as long as may be, as in flat parts, is taken without the other measured.)
      const size_t pixelRun = byteRun < limit ? onesFrom(pixelEqual, mark, limit) : 0;
      const size_t run = std::max(byteRun, pixelRun);
      const size_t last = std::min(mark, matchEnd);
      if (j < last) {
        // The first byte past that run, which a match must reach to be worth its cost.
        const size_t edge = std::min(n - 1, mark + run);
        size_t at = j, length = 0, back = 0;
        while (at < last && length == 0) length = rowMatch<Isa>(u, above, n, edge, last, at, back);
        if (length != 0) {
          sink.literals(u + j, at - j);
          sink.match(length, back);
          j = at + length;
          continue;
        }
      }
      sink.literals(u + j, mark - j);  // none between two runs: no branch on which
      if (mark >= n) break;
      sink.run(run, pixelRun > byteRun ? 3 : 1);
      j = mark + run;
    }
  }

  // Bit p of `bits` (two words, p < 128) set where window[p] == first and window[p + 1] ==
  // second: each instruction set's own loop gives the same bits as this plain one. Reads 129
  // bytes from `window`.
  static DRAWING_INLINE void pairEqualBitsScalar(const unsigned char* window, unsigned char first,
                                                 unsigned char second, uint64_t* bits) {
    bits[0] = bits[1] = 0;
    for (size_t p = 0; p < 128; ++p) {
      const bool equal = window[p] == first && window[p + 1] == second;
      bits[p / 64] |= uint64_t{equal} << (p % 64);
    }
  }

  // How many bytes from `a` and `b` agree, at most `limit`: each instruction set's own loop gives
  // the same count as this plain one, reading at most to the first whole word past `limit`.
  static DRAWING_INLINE size_t equalPrefixScalar(const unsigned char* a, const unsigned char* b,
                                                 size_t limit) {
    for (size_t length = 0; length < limit; length += 8) {
      const uint64_t differ = load64(a + length) ^ load64(b + length);
      if (differ != 0) return std::min(limit, length + firstDifferentByte(differ));
    }
    return limit;
  }

 private:
  // Whether every place a match against the row above may copy from, in rows of `n` bytes, is
  // within deflate's farthest distance (rows of up to 10,906 pixels).
  static constexpr bool rowAboveInReach(size_t n) {
    return n + 3 * kRowMatchShifts <= DrawingDeflateTable::kMaxDistance;
  }

  static DRAWING_INLINE uint64_t load64(const unsigned char* at) {
    uint64_t value;
    std::memcpy(&value, at, 8);
    return value;
  }

  // The first match against `above` from a literal in [at, min(last, at + kRowMatchWindow)),
  // at up to kRowMatchShifts pixels either side (on a tie, the lowest place to copy from), that
  // holds kRowMatchStart bytes or more: its length, with `at` moved to it and its distance in
  // `distance`; otherwise 0, with `at` moved past those literals. Neither the match nor what it
  // copies leaves its row; `at` + kRowMatchStart ≤ n. The byte `edge` (at or after `last`, and
  // at most n − 1) is the first past the run after the literals.
  //
  // A place to copy from may serve only where its match spans the window's last literal and the
  // byte after it, and (when near enough to be in every such match) the edge: the instruction
  // set's own loop finds those where both pairs agree, few as a rule. For each of them only one
  // start can serve, the one after the last literal of the window where it disagrees.
  template <class Isa>
  static DRAWING_INLINE size_t rowMatch(const unsigned char* u, const unsigned char* above,
                                        size_t n, size_t edge, size_t last, size_t& at,
                                        size_t& distance) {
    constexpr size_t reach = 3 * kRowMatchShifts;
    const size_t end = std::min(last, at + kRowMatchWindow);
    if (at < reach || end - 1 + reach > n - kRowMatchStart ||
        edge >= end - 1 + DrawingDeflateTable::kMaxRun) {
      // Near the row's ends, where places to copy from would leave it, or before a run too long
      // for a match to pass: none.
      at = end;
      return 0;
    }
    // Bit 3q of `places` for copying from above[x − reach + 3q] to u[x].
    constexpr uint64_t kEveryThird = 0x9249249249249249u;
    uint64_t places[2] = {kEveryThird,
                          (kEveryThird >> 1) & ((uint64_t{1} << (2 * reach + 1 - 64)) - 1)};
    const auto agreeAt = [&](size_t x) {
      uint64_t pair[2];
      Isa::pairEqualBits(above + x - reach, u[x], u[x + 1], pair);
      places[0] &= pair[0];
      places[1] &= pair[1];
    };
    agreeAt(edge - 1);
    if ((places[0] | places[1]) != 0) agreeAt(end - 1);
    size_t best = 0, start = end;
    for (size_t half = 0; half < 2 && start > at; ++half) {
      for (uint64_t bits = places[half]; bits != 0 && start > at; bits &= bits - 1) {
        // Copies to u[x] from above[x + from − at].
        const size_t from = at - reach + 64 * half + lowestSetBit(bits);
        const unsigned char* source = above + from;
        // The last literal of the window where they disagree, 8 bytes at a time from its end.
        size_t first = at;
        for (size_t x = end; x > at;) {
          const size_t chunk = x >= at + 8 ? x - 8 : at;
          const uint64_t differ = x - chunk == 8
                                      ? load64(u + chunk) ^ load64(source + (chunk - at))
                                      : differentBytes(u + chunk, source + (chunk - at), x - chunk);
          if (differ != 0) {
            first = chunk + lastDifferentByte(differ) + 1;
            break;
          }
          x = chunk;
        }
        if (first >= start) continue;  // no earlier than the one found
        const size_t limit =
            std::min<size_t>({n - first, n - (from + first - at), DrawingDeflateTable::kMaxRun});
        const size_t length = Isa::equalPrefix(u + first, source + (first - at), limit);
        if (length >= kRowMatchStart && first + length > edge) {
          best = length;
          start = first;
          distance = n + at - from;
        }
      }
    }
    at = best != 0 ? start : end;
    return best;
  }

  // The exclusive or of the `count` (fewer than 8) bytes at `a` and `b`, laid out as a load of 8
  // would give them, the rest 0.
  static DRAWING_INLINE uint64_t differentBytes(const unsigned char* a, const unsigned char* b,
                                                size_t count) {
    unsigned char bytes[8] = {};
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(a[i] ^ b[i]);
    return load64(bytes);
  }

  // The first and the last of the 8 bytes a load gave whose bits are set in `differ` (not 0).
  static DRAWING_INLINE size_t firstDifferentByte(uint64_t differ) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return lowestSetBit(differ) / 8;
#else
    unsigned char bytes[8];
    std::memcpy(bytes, &differ, 8);
    size_t i = 0;
    while (bytes[i] == 0) ++i;
    return i;
#endif
  }
  static DRAWING_INLINE size_t lastDifferentByte(uint64_t differ) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && defined(__GNUC__)
    return static_cast<size_t>(63 - __builtin_clzll(differ)) / 8;
#else
    unsigned char bytes[8];
    std::memcpy(bytes, &differ, 8);
    size_t i = 7;
    while (bytes[i] == 0) --i;
    return i;
#endif
  }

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
