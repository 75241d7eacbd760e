#pragma once

// One dynamic Huffman table of deflate (RFC 1951) for data coded as literals, runs at distance 1
// or 3 (a byte repeated, or a 3-byte pixel) and long matches against the row above: the codes of
// the literal/length alphabet, kept to 13 bits so that four literals fit between flushes as two
// pairs looked up at once, with each length's code (length symbol, its extra bits) in one value;
// the distance codes; the block header that carries them; and the two sinks of the run finder, one
// counting symbols for the table, one writing their codes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "DrawingDeflateBitWriter.h"

class DrawingDeflateTable {
 public:
  // Deflate's alphabets: literals 0-255, end of block 256, lengths 257-285.
  static constexpr int kLiteralCodes = 286;
  static constexpr int kEndOfBlock = 256;
  static constexpr int kMaxRun = 258;
  // Deflate's distance codes, 0-29; the frequencies a table is made from give the literal/length
  // symbols' first (kLiteralCodes), then the distance codes'.
  static constexpr int kDistanceCodes = 30;
  static constexpr int kSymbols = kLiteralCodes + kDistanceCodes;
  // The farthest a match may copy from.
  static constexpr size_t kMaxDistance = 32768;

  // The table for symbol frequencies (kSymbols of them). Without a distance past 3 among them,
  // the distance codes are 0 (distance 1) and 2 (distance 3) of one bit each; with one, every
  // distance code with a frequency gets a Huffman code, and distances 1 and 3 always have one.
  static DrawingDeflateTable fromFrequencies(const std::vector<uint64_t>& frequencies);
  // The length symbol (0-28, of code 257 + symbol) of a run of 3-258 bytes.
  static int lengthSymbol(int length);
  // The distance code (0-29) of a distance of 1-32768: past the first four, two codes for each
  // power of two of distance − 1, its top bit giving the pair and the bit below it which of them.
  static DRAWING_INLINE int distanceSymbol(size_t distance) {
    const auto below = static_cast<uint32_t>(distance - 1);
    if (below < 4) return static_cast<int>(below);
#if defined(__GNUC__)
    const int top = 31 - __builtin_clz(below);
#else
    int top = 0;
    while (below >> (top + 1) != 0) ++top;
#endif
    return 2 * top + static_cast<int>((below >> (top - 1)) & 1);
  }

  // The dynamic block header: the code lengths of both alphabets, run-length coded with the code
  // length alphabet (RFC 1951, 3.2.7).
  void writeHeader(DrawingDeflateBitWriter& bits, bool final) const;

  // Counts each literal and each run's length symbol. Literals go to four tallies in turn, so
  // that a byte repeated does not wait on its own count's last increment; finish() adds them up.
  struct Counter {
    std::vector<uint64_t>& frequencies;
    std::array<uint64_t, 4 * 256> tallies{};
    DRAWING_INLINE void literals(const unsigned char* bytes, size_t count) {
      size_t i = 0;
      for (; i + 4 <= count; i += 4) {
        for (size_t k = 0; k < 4; ++k) ++tallies[256 * k + bytes[i + k]];
      }
      for (; i < count; ++i) ++tallies[bytes[i]];
    }
    DRAWING_INLINE void run(size_t length, size_t distance) {
      ++frequencies[257 + static_cast<size_t>(lengthSymbol(static_cast<int>(length)))];
      ++frequencies[kLiteralCodes + (distance == 3 ? 2 : 0)];
    }
    // A match at any distance (up to 32768).
    void match(size_t length, size_t distance) {
      ++frequencies[257 + static_cast<size_t>(lengthSymbol(static_cast<int>(length)))];
      ++frequencies[kLiteralCodes + static_cast<size_t>(distanceSymbol(distance))];
    }
    void finish() {
      for (size_t i = 0; i < tallies.size(); ++i) frequencies[i % 256] += tallies[i];
      tallies.fill(0);
    }
  };

  // Writes the codes of literals and runs.
  struct Coder {
    DrawingDeflateBitWriter& bits;
    const DrawingDeflateTable& table;
    // Literals eight at a time: four pairs, each looked up at once, and
    // two pairs (at most 52 bits, codes being at most 13 bits) go in between flushes. The last
    // 0-7 without a branch on how many: a pair with one byte left takes that byte's own code, and
    // one with none gives no bits. Reads up to 7 bytes past the last.
    DRAWING_INLINE void literals(const unsigned char* bytes, size_t count) {
      DrawingDeflateBitWriter::State state = bits.state;
      const uint32_t* pairs = table.pair.data();
      size_t i = 0;
      for (; i + 8 <= count; i += 8) addEight(state, pairs, bytes + i);
      const uint64_t eight = load64(bytes + i);
      const size_t rest = count - i;
      uint32_t lastPairs[4];
      for (size_t k = 0; k < 4; ++k) {
        const auto index = static_cast<size_t>((eight >> (16 * k)) & 0xFFFF);
        const uint32_t one = table.literal[index & 0xFF];
        lastPairs[k] = rest >= 2 * k + 2 ? pairs[index] : rest == 2 * k + 1 ? one : 0;
      }
      addPairs(state, lastPairs[0], lastPairs[1]);
      addPairs(state, lastPairs[2], lastPairs[3]);
      bits.state = state;
    }
    DRAWING_INLINE void run(size_t length, size_t distance) {
      const size_t near = distance == 3 ? 1 : 0;
      bits.put(table.runCode[length] | uint64_t{table.nearCode[near]} << table.runBits[length],
               table.runBits[length] + table.nearBits[near]);
    }
    // A match at any distance (up to 32768): the length's code, then the distance's code and its
    // extra bits (at most 15 + 13).
    DRAWING_INLINE void match(size_t length, size_t distance) {
      bits.put(table.runCode[length], table.runBits[length]);
      const auto symbol = static_cast<size_t>(distanceSymbol(distance));
      bits.put(table.distanceCode[symbol] | uint64_t{distance - kDistanceBase[symbol]}
                                                << table.distanceLengths[symbol],
               table.distanceLengths[symbol] + kDistanceExtra[symbol]);
    }

   private:
    static DRAWING_INLINE uint64_t load64(const unsigned char* at) {
      uint64_t value;
      std::memcpy(&value, at, 8);
      return value;
    }
    // Two pairs' codes joined apart from the stream's state, so that only one shift and one add
    // wait on the bits before them. The lengths are the entries' low bits: the second pair's code
    // is shifted by the first entry as it is (a 64-bit shift's count is taken modulo 64, which
    // x86 does itself), and the lengths add up in the low bits of the entries' sum.
    static DRAWING_INLINE void addPairs(DrawingDeflateBitWriter::State& state, uint32_t a,
                                        uint32_t b) {
      const uint64_t group = a >> kPairLengthBits | uint64_t{b >> kPairLengthBits}
                                                        << (a & kPairLengthMask);
      state.add(group, (a + b) & kPairLengthMask);
      state.flushPartial();
    }
    static DRAWING_INLINE size_t load16(const unsigned char* at) {
      uint16_t value;
      std::memcpy(&value, at, 2);
      return value;
    }
    // Eight literals, each pair's index loaded as it is (the first byte low): a load costs less
    // than the shift and the move that take it out of a wider one.
    static DRAWING_INLINE void addEight(DrawingDeflateBitWriter::State& state,
                                        const uint32_t* pairs, const unsigned char* eight) {
      addPairs(state, pairs[load16(eight)], pairs[load16(eight + 2)]);
      addPairs(state, pairs[load16(eight + 4)], pairs[load16(eight + 6)]);
    }
  };

  std::vector<int> literalLengths;  // code length of each literal/length symbol
  // Indexed by two literals (the first in the low byte): their length in the low kPairLengthBits
  // bits, and above them both codes, the first in the lower bits (at most 26 bits of codes).
  static constexpr int kPairLengthBits = 6;
  static constexpr uint32_t kPairLengthMask = (uint32_t{1} << kPairLengthBits) - 1;
  std::vector<uint32_t> pair;
  // Each literal's code and length as one of `pair`.
  std::array<uint32_t, 256> literal{};
  uint32_t endCode = 0;
  int endBits = 0;
  // Indexed by run length (3-258): the length code with its extra bits.
  std::array<uint32_t, kMaxRun + 1> runCode{};
  std::array<uint8_t, kMaxRun + 1> runBits{};
  // The code lengths of the distance codes (0-29, or only 0-2 where no distance past 3 is used),
  // and their codes.
  std::vector<int> distanceLengths;
  std::array<uint32_t, kDistanceCodes> distanceCode{};
  // Whether the frequencies held a distance past 3: rows are then matched against the row above.
  bool rowMatches = false;
  // The codes of distances 1 and 3, and their lengths.
  std::array<uint32_t, 2> nearCode{};
  std::array<int, 2> nearBits{};

  // Each distance code's first distance, and its count of extra bits.
  static constexpr std::array<size_t, kDistanceCodes> kDistanceBase = {
      1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
      193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  static constexpr std::array<int, kDistanceCodes> kDistanceExtra = {
      0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
      6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
};
