#pragma once

// Splits bytes into deflate's literals and runs at distance 1 or 3 (a byte repeated, or a 3-byte
// pixel), the only matches the PNG encoder uses: a cheap, vectorisable pass marks where a run may
// start, so that stretches of literals are passed over without testing each byte, and each run
// is then measured eight bytes at a time. Inlined into each instruction set's entry points.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "DrawingDeflateTable.h"

class DrawingDeflateRuns {
 public:
  // Splits `n` bytes from `u` (read up to 8 past the end) into literals and runs, handing each to
  // the sink: literals(bytes, count) and run(length, distance). `starts` is work space of n + 8
  // bytes.
  template <class Sink>
  static DRAWING_INLINE void tokenize(const unsigned char* u, size_t n, unsigned char* starts,
                                      Sink& sink) {
    markRunStarts(u, n, starts);
    size_t j = 0;
    while (j < n) {
      const size_t mark = std::min(nextMark(starts, j), n);
      if (mark > j) sink.literals(u + j, mark - j);
      j = mark;
      if (j >= n) break;
      const size_t limit = std::min<size_t>(n - j, DrawingDeflateTable::kMaxRun);
      size_t best = 0, distance = 1;
      if (j >= 1 && u[j] == u[j - 1]) best = runLength(u + j, 1, limit);
      if (j >= 3 && u[j] == u[j - 3] && best < limit) {
        const size_t pixelRun = runLength(u + j, 3, limit);
        if (pixelRun > best) {
          best = pixelRun;
          distance = 3;
        }
      }
      if (best >= DrawingDeflateTable::kMinRun) {
        sink.run(best, distance);
        j += best;
      } else {
        sink.literals(u + j, 1);
        ++j;
      }
    }
  }

 private:
  // The index of the lowest non-zero byte of a non-zero little-endian word.
  static DRAWING_INLINE size_t lowestSetByte(uint64_t word) {
#if defined(__GNUC__)
    return static_cast<size_t>(__builtin_ctzll(word)) / 8;
#else
    size_t byte = 0;
    while ((word & 0xFF) == 0) {
      word >>= 8;
      ++byte;
    }
    return byte;
#endif
  }

  static DRAWING_INLINE uint64_t load64(const unsigned char* at) {
    uint64_t value;
    std::memcpy(&value, at, 8);
    return value;
  }

  // How many bytes from `at` (at most `limit`) equal the bytes `distance` before them.
  static DRAWING_INLINE size_t runLength(const unsigned char* at, size_t distance, size_t limit) {
    size_t length = 0;
    while (length < limit) {
      const uint64_t difference = load64(at + length) ^ load64(at + length - distance);
      if (difference != 0) {
        length += lowestSetByte(difference);
        return std::min(length, limit);
      }
      length += 8;
    }
    return limit;
  }

  // Marks the bytes where a run of at least four bytes at distance 1 or 3 may start. Marks are
  // hints; the tokenizer measures each run itself.
  static DRAWING_INLINE void markRunStarts(const unsigned char* u, size_t n,
                                           unsigned char* starts) {
    starts[0] = 0;
    for (size_t k = 1; k < 3 && k < n; ++k) {
      starts[k] = static_cast<unsigned char>(u[k] == u[k - 1] && u[k + 1] == u[k - 1] &&
                                             u[k + 2] == u[k - 1] && u[k + 3] == u[k - 1]);
    }
    for (size_t k = 3; k < n; ++k) {
      const bool byteRun = (u[k] == u[k - 1]) & (u[k + 1] == u[k - 1]) & (u[k + 2] == u[k - 1]) &
                           (u[k + 3] == u[k - 1]);
      const bool pixelRun =
          (u[k] == u[k - 3]) & (u[k + 1] == u[k - 2]) & (u[k + 2] == u[k - 1]) & (u[k + 3] == u[k]);
      starts[k] = static_cast<unsigned char>(byteRun | pixelRun);
    }
    std::memset(starts + n, 1, 8);  // a sentinel: the scan for the next mark stops at the end
  }

  // The first marked position at or after `from`.
  static DRAWING_INLINE size_t nextMark(const unsigned char* starts, size_t from) {
    for (;; from += 8) {
      const uint64_t word = load64(starts + from);
      if (word != 0) return from + lowestSetByte(word);
    }
  }
};
