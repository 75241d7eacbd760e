// The PNG encoder: filtering, its own deflate (Huffman codes, matches), libdeflate's checksums, and
// the chunks, on one thread or several.

#include "DrawingPngEncoder.h"
#include "Colour.h"
#include "DrawingFailureRecord.h"

#include <libdeflate.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <new>
#include <queue>
#include <thread>
#include <utility>

// The hot loops are written once, as plain loops the compiler vectorises, and inlined into two
// entry points: one compiled for AVX2, one for the baseline instruction set.
#if defined(__GNUC__)
#define DRAWING_INLINE inline __attribute__((always_inline))
#else
#define DRAWING_INLINE inline
#endif
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define DRAWING_HAVE_AVX2_PATH 1
#define DRAWING_AVX2 __attribute__((target("avx2")))
#else
#define DRAWING_HAVE_AVX2_PATH 0
#endif

namespace {

// The Adler-32 of two byte runs one after the other, from each run's own and the second run's
// length: the first sum adds up (less the one each starts from), and each byte of the first
// run counts `length` more times in the second sum. Exact for any 64-bit length.
// The index of the lowest non-zero byte of a non-zero little-endian word.
inline size_t lowestSetByte(uint64_t word) {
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

uint32_t adler32Joined(uint32_t first, uint32_t second, uint64_t length) {
  constexpr uint64_t kBase = 65521;
  const uint64_t a1 = first & 0xFFFF, b1 = first >> 16, a2 = second & 0xFFFF, b2 = second >> 16;
  const uint64_t a = (a1 + a2 + kBase - 1) % kBase;
  const uint64_t b = (b1 + b2 + length % kBase * ((a1 + kBase - 1) % kBase)) % kBase;
  return static_cast<uint32_t>(b << 16 | a);
}

// Deflate's alphabets (RFC 1951): literals 0-255, end of block 256, lengths 257-285; the
// distance codes used here are 0 (distance 1) and 2 (distance 3, one RGB pixel).
constexpr int kLiteralCodes = 286;
constexpr int kEndOfBlock = 256;
constexpr int kMaxCodeBits = 15;  // deflate's limit
// The literal/length codes are kept to 14 bits, so that four literals fit between flushes.
constexpr int kMaxLiteralBits = 14;
constexpr int kMinRun = 4;
constexpr int kMaxRun = 258;

constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                             15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                             67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

// Huffman code lengths for `frequencies`, none longer than `limit`: the optimal code, built with
// a priority queue; when it is too deep, frequencies are flattened and it is built again.
std::vector<int> codeLengths(std::vector<uint64_t> frequencies, int limit) {
  const size_t n = frequencies.size();
  std::vector<int> lengths(n, 0);
  for (;;) {
    std::vector<size_t> used;
    for (size_t i = 0; i < n; ++i) {
      if (frequencies[i] > 0) used.push_back(i);
    }
    if (used.empty()) return lengths;
    if (used.size() == 1) {
      lengths[used[0]] = 1;
      return lengths;
    }
    // Nodes: leaves first, then the merged ones; parent links give each leaf's depth.
    std::vector<size_t> parent(2 * used.size(), 0);
    using Node = std::pair<uint64_t, size_t>;
    std::priority_queue<Node, std::vector<Node>, std::greater<Node>> queue;
    for (size_t i = 0; i < used.size(); ++i) queue.emplace(frequencies[used[i]], i);
    size_t next = used.size();
    while (queue.size() > 1) {
      const Node a = queue.top();
      queue.pop();
      const Node b = queue.top();
      queue.pop();
      parent[a.second] = parent[b.second] = next;
      queue.emplace(a.first + b.first, next++);
    }
    const size_t root = next - 1;
    std::vector<int> depth(next, 0);
    for (size_t node = root; node-- > 0;) depth[node] = depth[parent[node]] + 1;
    int deepest = 0;
    for (size_t i = 0; i < used.size(); ++i) {
      lengths[used[i]] = depth[i];
      deepest = std::max(deepest, depth[i]);
    }
    if (deepest <= limit) return lengths;
    for (size_t i : used) frequencies[i] = (frequencies[i] >> 1) | 1;
  }
}

// Canonical codes for code lengths (RFC 1951, 3.2.2), bit-reversed for deflate's LSB-first
// packing.
std::vector<uint32_t> canonicalCodes(const std::vector<int>& lengths) {
  std::array<uint32_t, 16> count{};  // indexed by code length, 0 to 15
  std::array<uint32_t, 16> next{};
  for (int length : lengths) ++count[static_cast<size_t>(length)];
  count[0] = 0;
  uint32_t code = 0;
  for (size_t bits = 1; bits <= kMaxCodeBits; ++bits) {
    code = (code + count[bits - 1]) << 1;
    next[bits] = code;
  }
  std::vector<uint32_t> codes(lengths.size(), 0);
  for (size_t i = 0; i < lengths.size(); ++i) {
    const int length = lengths[i];
    if (length == 0) continue;
    uint32_t value = next[static_cast<size_t>(length)]++, reversed = 0;
    for (int bit = 0; bit < length; ++bit, value >>= 1) reversed = reversed << 1 | (value & 1);
    codes[i] = reversed;
  }
  return codes;
}

// Deflate's bit stream: bits go in from the least significant end of a 64-bit buffer, and
// flush() moves its whole bytes out with one unaligned 8-byte store. After a flush at most 7 bits
// are pending, so 57 more can be added before the next. Hot loops copy the state into a local
// (BitState), so that the compiler keeps it in registers instead of reloading it after every
// store of bytes.
struct BitState {
  unsigned char* at;
  uint64_t buffer;
  int filled;

  DRAWING_INLINE void add(uint64_t bits, int count) {
    buffer |= bits << filled;
    filled += count;
  }
  DRAWING_INLINE void flush() {
    std::memcpy(at, &buffer, 8);
    at += filled >> 3;
    buffer = filled >= 64 ? 0 : buffer >> (filled & 56);
    filled &= 7;
  }
  DRAWING_INLINE void put(uint64_t bits, int count) {
    add(bits, count);
    flush();
  }
};

class BitWriter {
 public:
  explicit BitWriter(std::vector<unsigned char>& out) : out_(out), state{out.data(), 0, 0} {}
  // Room for `bytes` more bytes of output (and the 8-byte stores) without a check per write.
  void reserve(size_t bytes) {
    const size_t used = static_cast<size_t>(state.at - out_.data());
    if (out_.size() < used + bytes + 16) {
      out_.resize(std::max(out_.size() * 2, used + bytes + 16));
      state.at = out_.data() + used;
    }
  }
  DRAWING_INLINE void put(uint64_t bits, int count) { state.put(bits, count); }
  // Pads to a whole byte and writes out what is pending.
  void alignToByte() {
    if (state.filled > 0) state.filled = (state.filled + 7) & ~7;
    state.flush();
  }
  // Pads to a whole byte and trims the output to what was written.
  void end() {
    alignToByte();
    out_.resize(static_cast<size_t>(state.at - out_.data()));
  }

 private:
  std::vector<unsigned char>& out_;

 public:
  BitState state;
};

// One Huffman table for the literal/length alphabet, with the codes of each run length (length
// symbol, its extra bits and the distance code) folded into one value.
struct Table {
  std::vector<int> literalLengths;  // code length of each literal/length symbol
  // Each literal's code in the low 16 bits and its length above them.
  std::array<uint32_t, 256> literal{};
  uint32_t endCode = 0;
  int endBits = 0;
  // Indexed by run length (3-258): the length code with its extra bits, then the distance code
  // (one bit: 0 for distance 1, 1 for distance 3).
  std::array<uint32_t, kMaxRun + 1> runCode{};
  std::array<uint8_t, kMaxRun + 1> runBits{};
};

int lengthSymbol(int length) {
  int symbol = 0;
  while (symbol + 1 < 29 && kLengthBase[static_cast<size_t>(symbol) + 1] <= length) ++symbol;
  return symbol;
}

Table makeTable(const std::vector<uint64_t>& frequencies) {
  Table table;
  table.literalLengths = codeLengths(frequencies, kMaxLiteralBits);
  const std::vector<uint32_t> codes = canonicalCodes(table.literalLengths);
  for (size_t i = 0; i < 256; ++i) {
    table.literal[i] = codes[i] | static_cast<uint32_t>(table.literalLengths[i]) << 16;
  }
  table.endCode = codes[kEndOfBlock];
  table.endBits = table.literalLengths[kEndOfBlock];
  for (int length = 3; length <= kMaxRun; ++length) {
    const int symbol = lengthSymbol(length);
    const size_t code = 257 + static_cast<size_t>(symbol);
    const int extra = kLengthExtra[static_cast<size_t>(symbol)];
    const auto extraValue =
        static_cast<uint32_t>(length - kLengthBase[static_cast<size_t>(symbol)]);
    table.runCode[static_cast<size_t>(length)] = codes[code] | extraValue
                                                                   << table.literalLengths[code];
    table.runBits[static_cast<size_t>(length)] =
        static_cast<uint8_t>(table.literalLengths[code] + extra);
  }
  return table;
}

// The dynamic block header: the code lengths of both alphabets, run-length coded with the code
// length alphabet (RFC 1951, 3.2.7).
void writeBlockHeader(BitWriter& bits, const Table& table, bool final) {
  std::vector<int> lengths = table.literalLengths;
  size_t literalCount = kLiteralCodes;
  while (literalCount > 257 && lengths[literalCount - 1] == 0) --literalCount;
  lengths.resize(literalCount);
  // Distance codes 0 (distance 1) and 2 (distance 3), one bit each; code 1 unused.
  const std::array<int, 3> distanceLengths = {1, 0, 1};
  lengths.insert(lengths.end(), distanceLengths.begin(), distanceLengths.end());

  // Run-length coding of the lengths: 16 repeats the last length 3-6 times, 17 and 18 give runs
  // of zeros of 3-10 and 11-138.
  std::vector<std::pair<int, int>> symbols;  // symbol, extra-bit value
  for (size_t i = 0; i < lengths.size();) {
    size_t run = 1;
    while (i + run < lengths.size() && lengths[i + run] == lengths[i]) ++run;
    if (lengths[i] == 0 && run >= 3) {
      const size_t take = std::min<size_t>(run, 138);
      symbols.emplace_back(take >= 11 ? 18 : 17,
                           static_cast<int>(take >= 11 ? take - 11 : take - 3));
      i += take;
    } else if (lengths[i] != 0 && run >= 4) {
      symbols.emplace_back(lengths[i], 0);
      const size_t take = std::min<size_t>(run - 1, 6);
      symbols.emplace_back(16, static_cast<int>(take - 3));
      i += take + 1;
    } else {
      symbols.emplace_back(lengths[i], 0);
      ++i;
    }
  }
  std::vector<uint64_t> frequencies(19, 0);
  for (const auto& symbol : symbols) ++frequencies[static_cast<size_t>(symbol.first)];
  const std::vector<int> lengthLengths = codeLengths(frequencies, 7);
  const std::vector<uint32_t> lengthCodes = canonicalCodes(lengthLengths);
  static constexpr std::array<size_t, 19> kOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                    11, 4,  12, 3, 13, 2, 14, 1, 15};
  size_t lengthCount = 19;
  while (lengthCount > 4 && lengthLengths[kOrder[lengthCount - 1]] == 0) --lengthCount;

  bits.put(final ? 1 : 0, 1);
  bits.put(2, 2);  // dynamic Huffman codes
  bits.put(literalCount - 257, 5);
  bits.put(distanceLengths.size() - 1, 5);
  bits.put(lengthCount - 4, 4);
  for (size_t i = 0; i < lengthCount; ++i) {
    bits.put(static_cast<uint64_t>(lengthLengths[kOrder[i]]), 3);
  }
  for (const auto& [symbol, extra] : symbols) {
    const auto s = static_cast<size_t>(symbol);
    bits.put(lengthCodes[s], lengthLengths[s]);
    if (symbol == 16) bits.put(static_cast<uint64_t>(extra), 2);
    if (symbol == 17) bits.put(static_cast<uint64_t>(extra), 3);
    if (symbol == 18) bits.put(static_cast<uint64_t>(extra), 7);
  }
}

// Work space for one band of rows: the current and previous rows as RGB bytes, and the five
// filtered versions of the current row, each led by its filter type byte and followed by
// padding, so that runs can be found eight bytes at a time; and a flag a byte of the chosen
// filtered row, where a run may start.
struct RowBuffers {
  explicit RowBuffers(size_t rowBytes)
      : stride(rowBytes + 32),
        current(stride, 0),
        previous(stride, 0),
        filtered(5 * stride, 0),
        runStarts(stride, 0) {}
  size_t stride;
  std::vector<unsigned char> current;
  std::vector<unsigned char> previous;
  std::vector<unsigned char> filtered;
  std::vector<unsigned char> runStarts;
};

// The sum of the bytes' magnitudes read as signed (−128..127): the usual estimate of how well a
// filtered row compresses. With the sign bit flipped, a byte's magnitude is its distance from
// 0x80, which the SAD instruction sums eight bytes at a time.
uint64_t sumMagnitudesScalar(const unsigned char* bytes, size_t n) {
  uint64_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum += bytes[i] < 128 ? bytes[i] : 256u - bytes[i];
  return sum;
}
#if defined(__SSE2__)
uint64_t sumMagnitudesSse2(const unsigned char* bytes, size_t n) {
  const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
  __m128i total = _mm_setzero_si128();
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    total = _mm_add_epi64(total, _mm_sad_epu8(_mm_xor_si128(v, bias), bias));
  }
  return static_cast<uint64_t>(_mm_cvtsi128_si64(total)) +
         static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(total, total))) +
         sumMagnitudesScalar(bytes + i, n - i);
}
#endif
#if DRAWING_HAVE_AVX2_PATH
DRAWING_AVX2 uint64_t sumMagnitudesAvx2(const unsigned char* bytes, size_t n) {
  const __m256i bias = _mm256_set1_epi8(static_cast<char>(0x80));
  __m256i total = _mm256_setzero_si256();
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
    total = _mm256_add_epi64(total, _mm256_sad_epu8(_mm256_xor_si256(v, bias), bias));
  }
  alignas(32) uint64_t lanes[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), total);
  return lanes[0] + lanes[1] + lanes[2] + lanes[3] + sumMagnitudesScalar(bytes + i, n - i);
}
#endif

template <bool kAvx2>
DRAWING_INLINE uint64_t sumMagnitudes(const unsigned char* bytes, size_t n) {
#if DRAWING_HAVE_AVX2_PATH
  if (kAvx2) return sumMagnitudesAvx2(bytes, n);
#endif
#if defined(__SSE2__)
  return sumMagnitudesSse2(bytes, n);
#else
  return sumMagnitudesScalar(bytes, n);
#endif
}

// Applies PNG filter `f` (RFC 2083: None, Sub, Up, Average, Paeth, with a pixel of 3 bytes) to
// bytes [begin, end) of row `x` under row `up`, into the same places of `out`. Each filter is a
// plain loop over bytes, which the compiler vectorises.
DRAWING_INLINE void applyFilter(size_t f, const unsigned char* x, const unsigned char* up,
                                unsigned char* out, size_t begin, size_t end) {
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
        const int16_t predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        out[i] = static_cast<unsigned char>(x[i] - predicted);
      }
      break;
  }
}

// Chooses the current row's filter as the one whose output, read as signed bytes, has the
// smallest sum of magnitudes (ties go to the lower type), filters the row with it into its place
// in rows.filtered after the type byte, and returns it. A long row is judged on a quarter of its
// bytes (every fourth run of 64), which picks nearly always the same filter at a fraction of
// the cost; the chosen filter then runs over the whole row.
template <bool kAvx2>
DRAWING_INLINE size_t filterRow(RowBuffers& rows, size_t n) {
  constexpr size_t kBlock = 64, kEvery = 4;
  const unsigned char* x = rows.current.data();
  const unsigned char* up = rows.previous.data();
  const bool sampled = n >= 4 * kBlock * kEvery;
  size_t best = 0;
  uint64_t bestCost = UINT64_MAX;
  for (size_t f = 0; f < 5; ++f) {
    unsigned char* out = rows.filtered.data() + f * rows.stride + 1;
    uint64_t cost = 0;
    if (sampled) {
      for (size_t at = 0; at + kBlock <= n; at += kBlock * kEvery) {
        applyFilter(f, x, up, out, at, at + kBlock);
        cost += sumMagnitudes<kAvx2>(out + at, kBlock);
      }
    } else {
      applyFilter(f, x, up, out, 0, n);
      cost = sumMagnitudes<kAvx2>(out, n);
    }
    if (cost < bestCost) {
      best = f;
      bestCost = cost;
    }
  }
  unsigned char* chosen = rows.filtered.data() + best * rows.stride;
  chosen[0] = static_cast<unsigned char>(best);
  if (sampled) applyFilter(best, x, up, chosen + 1, 0, n);
  return best;
}

DRAWING_INLINE uint64_t load64(const unsigned char* at) {
  uint64_t value;
  std::memcpy(&value, at, 8);
  return value;
}

// How many bytes from `at` (at most `limit`) equal the bytes `distance` before them.
DRAWING_INLINE size_t runLength(const unsigned char* at, size_t distance, size_t limit) {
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

// Marks the bytes of a filtered row (`n` bytes, read up to 8 past the end) where a run of at
// least four bytes at distance 1 or 3 may start: a cheap, vectorised pass, so that the
// tokenizer below moves over stretches of literals without testing each byte for a run. Marks
// are hints; the tokenizer measures each run itself.
DRAWING_INLINE void markRunStarts(const unsigned char* u, size_t n, unsigned char* starts) {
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
DRAWING_INLINE size_t nextMark(const unsigned char* starts, size_t from) {
  for (;; from += 8) {
    const uint64_t word = load64(starts + from);
    if (word != 0) return from + lowestSetByte(word);
  }
}

// Splits a filtered row (type byte and data, `n` bytes in all) into literals and runs at
// distance 1 or 3, handing each to the sink: literals(bytes, count) and run(length, distance).
template <class Sink>
DRAWING_INLINE void tokenize(const unsigned char* u, size_t n, unsigned char* starts, Sink& sink) {
  markRunStarts(u, n, starts);
  size_t j = 0;
  while (j < n) {
    const size_t mark = std::min(nextMark(starts, j), n);
    if (mark > j) sink.literals(u + j, mark - j);
    j = mark;
    if (j >= n) break;
    const size_t limit = std::min<size_t>(n - j, kMaxRun);
    size_t best = 0, distance = 1;
    if (j >= 1 && u[j] == u[j - 1]) best = runLength(u + j, 1, limit);
    if (j >= 3 && u[j] == u[j - 3] && best < limit) {
      const size_t pixelRun = runLength(u + j, 3, limit);
      if (pixelRun > best) {
        best = pixelRun;
        distance = 3;
      }
    }
    if (best >= kMinRun) {
      sink.run(best, distance);
      j += best;
    } else {
      sink.literals(u + j, 1);
      ++j;
    }
  }
}

struct CountingSink {
  std::vector<uint64_t>& frequencies;
  DRAWING_INLINE void literals(const unsigned char* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) ++frequencies[bytes[i]];
  }
  DRAWING_INLINE void run(size_t length, size_t /*distance*/) {
    ++frequencies[257 + static_cast<size_t>(lengthSymbol(static_cast<int>(length)))];
  }
};

struct WritingSink {
  BitWriter& bits;
  const Table& table;
  // Literals four at a time (at most 56 bits, codes being at most 14 bits) between flushes.
  DRAWING_INLINE void literals(const unsigned char* bytes, size_t count) {
    BitState state = bits.state;
    const uint32_t* codes = table.literal.data();
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
      const uint32_t a = codes[bytes[i]], b = codes[bytes[i + 1]], c = codes[bytes[i + 2]],
                     d = codes[bytes[i + 3]];
      state.add(a & 0xFFFF, static_cast<int>(a >> 16));
      state.add(b & 0xFFFF, static_cast<int>(b >> 16));
      state.add(c & 0xFFFF, static_cast<int>(c >> 16));
      state.add(d & 0xFFFF, static_cast<int>(d >> 16));
      state.flush();
    }
    for (; i < count; ++i) {
      const uint32_t a = codes[bytes[i]];
      state.put(a & 0xFFFF, static_cast<int>(a >> 16));
    }
    bits.state = state;
  }
  DRAWING_INLINE void run(size_t length, size_t distance) {
    bits.put(table.runCode[length] | uint64_t{distance == 3 ? 1u : 0u} << table.runBits[length],
             table.runBits[length] + 1);
  }
};

struct Image {
  const uint32_t* pixels;
  size_t width;
  size_t height;
  size_t stride;
};

// Loads row y as RGB bytes into rows.current, and row y − 1 (zeros above the first) into
// rows.previous.
DRAWING_INLINE void loadRows(const Image& image, size_t y, RowBuffers& rows) {
  const size_t n = image.width * 3;
  if (y == 0) {
    std::fill(rows.previous.begin(), rows.previous.begin() + static_cast<std::ptrdiff_t>(n), 0);
  } else {
    Colour::toRgbBytes(image.pixels + (y - 1) * image.stride, image.width, rows.previous.data());
  }
  Colour::toRgbBytes(image.pixels + y * image.stride, image.width, rows.current.data());
}

// Symbol frequencies from a sample of rows (every row of a small image), each symbol counted at
// least once so that rows outside the sample can use any of them.
template <bool kAvx2>
DRAWING_INLINE std::vector<uint64_t> sampleFrequencies(const Image& image) {
  std::vector<uint64_t> frequencies(kLiteralCodes, 1);
  RowBuffers rows(image.width * 3);
  CountingSink sink{frequencies};
  constexpr size_t kSampleRows = 64;
  const size_t step = std::max<size_t>(1, image.height / kSampleRows);
  for (size_t y = step / 2; y < image.height; y += step) {
    loadRows(image, y, rows);
    const size_t filter = filterRow<kAvx2>(rows, image.width * 3);
    tokenize(rows.filtered.data() + filter * rows.stride, image.width * 3 + 1,
             rows.runStarts.data(), sink);
  }
  return frequencies;
}

// One band of rows [first, last) as deflate data: a dynamic block with the table, the rows,
// the end of block; then, unless it is the last band, an empty stored block that ends it on a
// byte boundary so that the next band's bytes can follow. Returns the Adler-32 of the band's
// uncompressed (filtered) bytes.
template <bool kAvx2>
DRAWING_INLINE uint32_t encodeBand(const Image& image, const Table& table, size_t first,
                                   size_t last, bool finalBand, std::vector<unsigned char>& out) {
  const size_t n = image.width * 3;
  RowBuffers rows(n);
  BitWriter bits(out);
  bits.reserve(4096);
  writeBlockHeader(bits, table, finalBand);
  WritingSink sink{bits, table};
  uint32_t adler = 1;
  for (size_t y = first; y < last; ++y) {
    if (y == first) {
      loadRows(image, y, rows);
    } else {
      std::swap(rows.current, rows.previous);
      Colour::toRgbBytes(image.pixels + y * image.stride, image.width, rows.current.data());
    }
    const size_t filter = filterRow<kAvx2>(rows, n);
    const unsigned char* filtered = rows.filtered.data() + filter * rows.stride;
    // At most 15 bits a byte, plus the end of block.
    bits.reserve(2 * (n + 1) + 16);
    tokenize(filtered, n + 1, rows.runStarts.data(), sink);
    adler = libdeflate_adler32(adler, filtered, n + 1);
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

std::vector<uint64_t> sampleFrequenciesPortable(const Image& image) {
  return sampleFrequencies<false>(image);
}
uint32_t encodeBandPortable(const Image& image, const Table& table, size_t first, size_t last,
                            bool finalBand, std::vector<unsigned char>& out) {
  return encodeBand<false>(image, table, first, last, finalBand, out);
}
#if DRAWING_HAVE_AVX2_PATH
DRAWING_AVX2 std::vector<uint64_t> sampleFrequenciesAvx2(const Image& image) {
  return sampleFrequencies<true>(image);
}
DRAWING_AVX2 uint32_t encodeBandAvx2(const Image& image, const Table& table, size_t first,
                                     size_t last, bool finalBand, std::vector<unsigned char>& out) {
  return encodeBand<true>(image, table, first, last, finalBand, out);
}
#endif

bool haveAvx2() {
#if DRAWING_HAVE_AVX2_PATH
  return __builtin_cpu_supports("avx2") != 0;
#else
  return false;
#endif
}

void putBigEndian(std::vector<unsigned char>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<unsigned char>(value >> shift));
}

void putChunk(std::vector<unsigned char>& png, const char* type, const unsigned char* data,
              size_t size) {
  putBigEndian(png, static_cast<uint32_t>(size));
  const size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data, data + size);
  putBigEndian(png, static_cast<uint32_t>(libdeflate_crc32(0, png.data() + start, size + 4)));
}

}  // namespace

std::vector<unsigned char> DrawingPngEncoder::encode(const DrawingPixelReadView& view,
                                                     unsigned threads, Path path) {
  DrawingFailureRecord::clear();
  try {
    std::vector<unsigned char> png = encodeOrThrow(view, threads, path);
    if (png.empty()) {
      DrawingFailureRecord::record(DrawingError::Code::badArgument, "DrawingPngEncoder", [&] {
        return "a view of " + std::to_string(view.width) + " x " + std::to_string(view.height) +
               " (rows " + std::to_string(view.stride) + " pixels apart) cannot be encoded";
      });
    }
    return png;
  } catch (const std::bad_alloc&) {
    DrawingFailureRecord::record(DrawingError::Code::outOfMemory, "DrawingPngEncoder",
                                 "out of memory");
    return {};
  }
}

std::vector<unsigned char> DrawingPngEncoder::encodeOrThrow(const DrawingPixelReadView& view,
                                                            unsigned threads, Path path) {
  constexpr size_t kLargest = 0x7FFFFFFF;
  const size_t width = view.width;
  const size_t height = view.height;
  if (width == 0 || height == 0 || width > kLargest || height > kLargest || view.stride < width ||
      view.pixels == nullptr) {
    return {};
  }
  const Image image{view.pixels, width, height, view.stride};
  const bool avx2 = path == Path::Fastest && haveAvx2();
#if DRAWING_HAVE_AVX2_PATH
  const auto sample = avx2 ? sampleFrequenciesAvx2 : sampleFrequenciesPortable;
  const auto band = avx2 ? encodeBandAvx2 : encodeBandPortable;
#else
  (void)avx2;
  const auto sample = sampleFrequenciesPortable;
  const auto band = encodeBandPortable;
#endif
  const Table table = makeTable(sample(image));

  // Bands of rows, one a thread; each is deflate data that ends on a byte boundary, so they are
  // joined by concatenation, and their checksums combined.
  const size_t bands = std::max<size_t>(1, std::min<size_t>(threads, height / 16 + 1));
  std::vector<std::vector<unsigned char>> deflated(bands);
  std::vector<uint32_t> adlers(bands, 1);
  std::vector<size_t> starts(bands + 1);
  for (size_t b = 0; b <= bands; ++b) starts[b] = height * b / bands;
  {
    // Running out of memory in any band (on a worker or here) is carried out of the band and
    // rethrown once every started worker has been joined.
    std::vector<char> outOfMemory(bands, 0);
    const auto encodeOne = [&](size_t b) noexcept {
      try {
        adlers[b] = band(image, table, starts[b], starts[b + 1], b + 1 == bands, deflated[b]);
      } catch (const std::bad_alloc&) {
        outOfMemory[b] = 1;
      }
    };
    std::vector<std::thread> workers;
    workers.reserve(bands);
    for (size_t b = 1; b < bands; ++b) {
      try {
        workers.emplace_back(encodeOne, b);
      } catch (const std::exception&) {
        encodeOne(b);  // no thread to be had: this band on the calling thread
      }
    }
    encodeOne(0);
    for (std::thread& worker : workers) worker.join();
    for (const char failed : outOfMemory) {
      if (failed) throw std::bad_alloc();
    }
  }
  uint32_t adler = adlers[0];
  const size_t rowBytes = width * 3 + 1;
  for (size_t b = 1; b < bands; ++b) {
    adler = adler32Joined(adler, adlers[b], (starts[b + 1] - starts[b]) * rowBytes);
  }

  std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<unsigned char> header;
  putBigEndian(header, static_cast<uint32_t>(width));
  putBigEndian(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, adaptive, no interlace
  putChunk(png, "IHDR", header.data(), header.size());

  // The zlib stream: its header (deflate, 32 KiB window, fastest), the bands, the checksum; in
  // IDAT chunks of at most 1 GiB.
  std::vector<unsigned char> zlib = {0x78, 0x01};
  size_t total = 2 + 4;
  for (const auto& part : deflated) total += part.size();
  zlib.reserve(total);
  for (auto& part : deflated) {
    zlib.insert(zlib.end(), part.begin(), part.end());
    std::vector<unsigned char>().swap(part);
  }
  putBigEndian(zlib, adler);
  constexpr size_t kChunk = size_t{1} << 30;
  png.reserve(png.size() + zlib.size() + 12 * (zlib.size() / kChunk + 2));
  for (size_t at = 0; at < zlib.size(); at += kChunk) {
    putChunk(png, "IDAT", zlib.data() + at, std::min(kChunk, zlib.size() - at));
  }
  putChunk(png, "IEND", nullptr, 0);
  return png;
}
