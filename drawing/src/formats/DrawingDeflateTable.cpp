// Deflate's dynamic Huffman table for literals and runs: length-limited code lengths from symbol
// frequencies, canonical codes, and the block header that carries them.

#include "DrawingDeflateTable.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int kMaxCodeBits = 15;  // deflate's limit
// The literal/length codes are kept to 13 bits, so that a pair of literal codes and its length
// fit in 32 bits, and two pairs between flushes.
constexpr int kMaxLiteralBits = 13;

constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                             15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                             67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

// Huffman code lengths for `frequencies`, none longer than `limit`: the optimal code, built from
// the leaves in order of weight and the merged nodes in the order they are made (their weights
// never fall), each merge taking the two lightest fronts, lower node first on a tie; when it is
// too deep, frequencies are flattened and it is built again.
std::vector<int> codeLengths(std::vector<uint64_t> frequencies, int limit) {
  const size_t n = frequencies.size();
  std::vector<int> lengths(n, 0);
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
  const size_t leafCount = used.size();
  std::vector<size_t> parent(2 * leafCount, 0);
  std::vector<uint64_t> weight(2 * leafCount, 0);
  std::vector<size_t> leaves(leafCount), merged;
  std::vector<int> depth(2 * leafCount, 0);
  merged.reserve(leafCount);
  for (size_t i = 0; i < leafCount; ++i) leaves[i] = i;
  const auto lighter = [&](size_t a, size_t b) {
    return weight[a] != weight[b] ? weight[a] < weight[b] : a < b;  // ties: the first made
  };
  for (bool sorted = false;; sorted = true) {
    for (size_t i = 0; i < leafCount; ++i) weight[i] = frequencies[used[i]];
    if (!sorted) {
      std::sort(leaves.begin(), leaves.end(), lighter);
    } else {
      // Flattening keeps the order of weights apart from ties it makes, which are few: the
      // last order, sorted again by insertion.
      for (size_t i = 1; i < leafCount; ++i) {
        const size_t leaf = leaves[i];
        size_t at = i;
        for (; at > 0 && lighter(leaf, leaves[at - 1]); --at) leaves[at] = leaves[at - 1];
        leaves[at] = leaf;
      }
    }
    merged.clear();
    size_t nextLeaf = 0, nextMerged = 0;
    const auto takeLightest = [&] {
      const bool leaf = nextLeaf < leafCount && (nextMerged == merged.size() ||
                                                 lighter(leaves[nextLeaf], merged[nextMerged]));
      return leaf ? leaves[nextLeaf++] : merged[nextMerged++];
    };
    size_t next = leafCount;
    for (size_t merge = 1; merge < leafCount; ++merge) {
      const size_t a = takeLightest();
      const size_t b = takeLightest();
      parent[a] = parent[b] = next;
      weight[next] = weight[a] + weight[b];
      merged.push_back(next++);
    }
    const size_t root = next - 1;
    depth[root] = 0;
    for (size_t node = root; node-- > 0;) depth[node] = depth[parent[node]] + 1;
    int deepest = 0;
    for (size_t i = 0; i < leafCount; ++i) {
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

}  // namespace

int DrawingDeflateTable::lengthSymbol(int length) {
  int symbol = 0;
  while (symbol + 1 < 29 && kLengthBase[static_cast<size_t>(symbol) + 1] <= length) ++symbol;
  return symbol;
}

DrawingDeflateTable DrawingDeflateTable::fromFrequencies(const std::vector<uint64_t>& frequencies) {
  DrawingDeflateTable table;
  table.literalLengths =
      codeLengths(std::vector<uint64_t>(frequencies.begin(), frequencies.begin() + kLiteralCodes),
                  kMaxLiteralBits);
  const std::vector<uint32_t> codes = canonicalCodes(table.literalLengths);
  for (size_t i = 0; i < 256; ++i) {
    table.literal[i] = codes[i] << kPairLengthBits | static_cast<uint32_t>(table.literalLengths[i]);
  }
  // The second code goes above the first's code and both lengths: multiplied by 2 to the power
  // of that many bits, which the compiler vectorises (a shift by a different count in each lane
  // is not in the baseline's vector instructions).
  std::array<uint32_t, 256> above{};
  for (size_t first = 0; first < 256; ++first) {
    above[first] = uint32_t{1} << (table.literalLengths[first] + kPairLengthBits);
  }
  table.pair.resize(256 * 256);
  for (size_t second = 0; second < 256; ++second) {
    const uint32_t code = codes[second];
    const auto bits = static_cast<uint32_t>(table.literalLengths[second]);
    uint32_t* row = table.pair.data() + (second << 8);
    for (size_t first = 0; first < 256; ++first) {
      row[first] = table.literal[first] + code * above[first] + bits;
    }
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
  std::vector<uint64_t> distances(frequencies.begin() + kLiteralCodes, frequencies.end());
  distances.resize(kDistanceCodes, 0);
  bool far = false;
  for (size_t symbol = 0; symbol < distances.size(); ++symbol) {
    far = far || (symbol != 0 && symbol != 2 && distances[symbol] > 0);
  }
  table.rowMatches = far;
  if (far) {
    distances[0] = std::max<uint64_t>(distances[0], 1);
    distances[2] = std::max<uint64_t>(distances[2], 1);
    table.distanceLengths = codeLengths(distances, kMaxCodeBits);
  } else {
    table.distanceLengths = {1, 0, 1};
  }
  const std::vector<uint32_t> distanceCodes = canonicalCodes(table.distanceLengths);
  std::copy(distanceCodes.begin(), distanceCodes.end(), table.distanceCode.begin());
  table.nearCode = {table.distanceCode[0], table.distanceCode[2]};
  table.nearBits = {table.distanceLengths[0], table.distanceLengths[2]};
  return table;
}

void DrawingDeflateTable::writeHeader(DrawingDeflateBitWriter& bits, bool final) const {
  std::vector<int> lengths = literalLengths;
  size_t literalCount = kLiteralCodes;
  while (literalCount > 257 && lengths[literalCount - 1] == 0) --literalCount;
  lengths.resize(literalCount);
  // The distance codes up to the last used.
  size_t distanceCount = distanceLengths.size();
  while (distanceCount > 1 && distanceLengths[distanceCount - 1] == 0) --distanceCount;
  lengths.insert(lengths.end(), distanceLengths.begin(),
                 distanceLengths.begin() + static_cast<std::ptrdiff_t>(distanceCount));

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
  bits.put(distanceCount - 1, 5);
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
