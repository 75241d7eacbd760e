// The PNG encoder's hot loop for any processor, at the build's baseline instruction set: SSE2's
// compares and sum of absolute differences where the baseline has it (every x86-64), plain loops
// elsewhere (the browser's WebAssembly, other processors).

#include "Colour.h"
#include "DrawingPngBands.h"
#include "DrawingPngRowCoder.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

struct Isa {
  static void toRgb(const uint32_t* pixels, size_t count, unsigned char* rgb) {
    Colour::toRgbBytes(pixels, count, rgb);
  }

#if defined(__SSE2__)
  // 64 bytes a word: each compared with the bytes 1 and 3 before, 16 at a time, the results' top
  // bits gathered.
  static void equalBits(const unsigned char* bytes, size_t words, uint64_t* byte, uint64_t* pixel) {
    const auto load = [](const unsigned char* at) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    };
    const auto equal = [](__m128i a, __m128i b) {
      return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b))));
    };
    for (size_t w = 0; w < words; ++w) {
      uint64_t byteBits = 0, pixelBits = 0;
      for (size_t part = 0; part < 4; ++part) {
        const unsigned char* at = bytes + 64 * w + 16 * part;
        const __m128i v = load(at);
        byteBits |= equal(v, load(at - 1)) << (16 * part);
        pixelBits |= equal(v, load(at - 3)) << (16 * part);
      }
      byte[w] = byteBits;
      pixel[w] = pixelBits;
    }
  }

  // The run finder's places where two bytes follow (see DrawingDeflateRuns::pairEqualBitsScalar),
  // 16 at a time.
  static void pairEqualBits(const unsigned char* window, unsigned char first, unsigned char second,
                            uint64_t* bits) {
    const __m128i a = _mm_set1_epi8(static_cast<char>(first));
    const __m128i b = _mm_set1_epi8(static_cast<char>(second));
    for (size_t half = 0; half < 2; ++half) {
      uint64_t word = 0;
      for (size_t part = 0; part < 4; ++part) {
        const unsigned char* at = window + 64 * half + 16 * part;
        const __m128i both =
            _mm_and_si128(_mm_cmpeq_epi8(load(at), a), _mm_cmpeq_epi8(load(at + 1), b));
        word |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(both)))
                << (16 * part);
      }
      bits[half] = word;
    }
  }

  // The run finder's count of equal bytes (see DrawingDeflateRuns::equalPrefixScalar), 32 at a
  // time (one test of two compares, as matches are long).
  static size_t equalPrefix(const unsigned char* a, const unsigned char* b, size_t limit) {
    const auto equal = [](const unsigned char* x, const unsigned char* y) {
      return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(load(x), load(y))));
    };
    for (size_t length = 0; length < limit; length += 32) {
      const uint32_t low = equal(a + length, b + length);
      const uint32_t same = low | equal(a + length + 16, b + length + 16) << 16;
      if (same != 0xFFFFFFFFu) {
        return std::min<size_t>(limit, length + static_cast<size_t>(__builtin_ctz(~same)));
      }
    }
    return limit;
  }

  static __m128i load(const unsigned char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  }

  // With the sign bit flipped, a byte's magnitude is its distance from 0x80, which the SAD
  // instruction sums eight bytes at a time.
  static uint64_t sum(const unsigned char* bytes, size_t n) {
    const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
    __m128i total = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      total = _mm_add_epi64(total, _mm_sad_epu8(_mm_xor_si128(v, bias), bias));
    }
    return static_cast<uint64_t>(_mm_cvtsi128_si64(total)) +
           static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(total, total))) +
           DrawingPngBands::sumMagnitudesScalar(bytes + i, n - i);
  }
#else
  static size_t equalPrefix(const unsigned char* a, const unsigned char* b, size_t limit) {
    return DrawingDeflateRuns::equalPrefixScalar(a, b, limit);
  }

  // The run finder's places where two bytes follow (see DrawingDeflateRuns::pairEqualBitsScalar),
  // 8 a word: a byte of the two words' exclusive ors with the bytes sought is 0 only where both
  // agree, found exactly (no borrow from one byte into the next), its top bit moved to bit k of
  // the word's byte of results by a multiply. Plain loops of words that the compiler may also
  // vectorise (as for the browser's WebAssembly).
  static void pairEqualBits(const unsigned char* window, unsigned char first, unsigned char second,
                            uint64_t* bits) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    constexpr uint64_t kOnes = 0x0101010101010101u, kLow = 0x7F7F7F7F7F7F7F7Fu;
    const uint64_t a = kOnes * first, b = kOnes * second;
    const auto load = [](const unsigned char* at) {
      uint64_t word;
      std::memcpy(&word, at, 8);
      return word;
    };
    for (size_t half = 0; half < 2; ++half) {
      uint64_t word = 0;
      for (size_t k = 0; k < 8; ++k) {
        const unsigned char* at = window + 64 * half + 8 * k;
        const uint64_t differ = (load(at) ^ a) | (load(at + 1) ^ b);
        const uint64_t same = ~(((differ & kLow) + kLow) | differ) & ~kLow;
        word |= ((same >> 7) * 0x0102040810204080u) >> 56 << (8 * k);
      }
      bits[half] = word;
    }
#else
    DrawingDeflateRuns::pairEqualBitsScalar(window, first, second, bits);
#endif
  }

  static void equalBits(const unsigned char* bytes, size_t words, uint64_t* byte, uint64_t* pixel) {
    for (size_t w = 0; w < words; ++w) {
      uint64_t byteBits = 0, pixelBits = 0;
      for (size_t k = 0; k < 64; ++k) {
        const unsigned char* at = bytes + 64 * w + k;
        byteBits |= uint64_t{at[0] == at[-1]} << k;
        pixelBits |= uint64_t{at[0] == at[-3]} << k;
      }
      byte[w] = byteBits;
      pixel[w] = pixelBits;
    }
  }

  static uint64_t sum(const unsigned char* bytes, size_t n) {
    return DrawingPngBands::sumMagnitudesScalar(bytes, n);
  }
#endif
};

using Coder = DrawingPngRowCoder<Isa>;

std::vector<uint64_t> sampleRows(const DrawingPixelReadView& image) {
  return Coder::sampleFrequencies(image);
}

uint32_t codeBand(const DrawingPixelReadView& image, const DrawingDeflateTable& table, size_t first,
                  size_t last, bool finalBand, DrawingDeflateBitWriter::Bytes& out) {
  return Coder::encodeBand(image, table, first, last, finalBand, out);
}

uint32_t crc32Plain(uint32_t crc, const unsigned char* bytes, size_t size) {
  return static_cast<uint32_t>(libdeflate_crc32(crc, bytes, size));
}

}  // namespace

const DrawingPngBands& DrawingPngBands::portable() {
  static const DrawingPngBands bands{sampleRows, codeBand, crc32Plain};
  return bands;
}
