#pragma once

// One dynamic Huffman table of deflate (RFC 1951) for data coded as literals and runs at distance
// 1 or 3 (a byte repeated, or a 3-byte pixel): the codes of the literal/length alphabet, kept to 13
// bits so that four literals fit between flushes as two pairs looked up at once, with each run
// length's code (length symbol, its extra bits, the distance code) folded into one value; the block
// header that carries it; and the two sinks of the run finder, one counting symbols for the table,
// one writing their codes.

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

  // The table for symbol frequencies (kLiteralCodes of them).
  static DrawingDeflateTable fromFrequencies(const std::vector<uint64_t>& frequencies);
  // The length symbol (0-28, of code 257 + symbol) of a run of 3-258 bytes.
  static int lengthSymbol(int length);

  // The dynamic block header: the code lengths of both alphabets, run-length coded with the code
  // length alphabet (RFC 1951, 3.2.7); the distance codes are 0 (distance 1) and 2 (distance 3).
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
    DRAWING_INLINE void run(size_t length, size_t /*distance*/) {
      ++frequencies[257 + static_cast<size_t>(lengthSymbol(static_cast<int>(length)))];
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
      bits.put(table.runCode[length] | uint64_t{distance == 3 ? 1u : 0u} << table.runBits[length],
               table.runBits[length] + 1);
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
  // Indexed by run length (3-258): the length code with its extra bits, then the distance code
  // (one bit: 0 for distance 1, 1 for distance 3).
  std::array<uint32_t, kMaxRun + 1> runCode{};
  std::array<uint8_t, kMaxRun + 1> runBits{};
};
