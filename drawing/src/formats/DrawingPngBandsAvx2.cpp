// The PNG encoder's hot loop for processors with AVX2 and BMI2 (x86, with GCC or Clang), chosen at
// run time; BMI2's shifts by a register's count (any register, flags untouched) spare the bit
// writer a move for each. Only the entry points here are compiled for them (a function attribute,
// not a flag for the whole unit): the library code they inline is compiled for it with them, while
// anything the unit shares with others (the standard library's templates, the deflate table) stays
// at the baseline, so the linker never keeps an AVX2 copy of a shared function for a processor
// without it. The chunks' CRC-32 has a path of its own for processors that also have VPCLMULQDQ.

#include "DrawingPngBands.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)

#include <immintrin.h>
#include <libdeflate.h>

#include <algorithm>

#include "Colour.h"
#include "DrawingPngRowCoder.h"

#define DRAWING_AVX2 __attribute__((target("avx2,bmi,bmi2")))

namespace {

struct Isa {
  // Eight pixels at a time: each half of the register's bytes shuffled into four pixels' red,
  // green and blue, the halves stored 12 bytes apart (each store's last 4 bytes are written over
  // by the next, so the loop stops a pixel short of the end); the rest as Colour::toRgbBytes.
  DRAWING_AVX2 static void toRgb(const uint32_t* pixels, size_t count, unsigned char* rgb) {
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,
                                           2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    size_t i = 0;
    for (; i + 9 <= count; i += 8) {
      const __m256i bytes = _mm256_shuffle_epi8(
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + i)), order);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(rgb + 3 * i), _mm256_castsi256_si128(bytes));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(rgb + 3 * i + 12),
                       _mm256_extracti128_si256(bytes, 1));
    }
    Colour::toRgbBytes(pixels + i, count - i, rgb + 3 * i);
  }

  // 64 bytes a word: each compared with the bytes 1 and 3 before, the results' top bits gathered.
  DRAWING_AVX2 static void equalBits(const unsigned char* bytes, size_t words, uint64_t* byte,
                                     uint64_t* pixel) {
    for (size_t w = 0; w < words; ++w) {
      const unsigned char* at = bytes + 64 * w;
      const __m256i low = load(at), high = load(at + 32);
      byte[w] = equal(low, load(at - 1)) | equal(high, load(at + 31)) << 32;
      pixel[w] = equal(low, load(at - 3)) | equal(high, load(at + 29)) << 32;
    }
  }
  // The run finder's places where two bytes follow (see DrawingDeflateRuns::pairEqualBitsScalar),
  // 32 at a time.
  DRAWING_AVX2 static void pairEqualBits(const unsigned char* window, unsigned char first,
                                         unsigned char second, uint64_t* bits) {
    const __m256i a = _mm256_set1_epi8(static_cast<char>(first));
    const __m256i b = _mm256_set1_epi8(static_cast<char>(second));
    for (size_t half = 0; half < 2; ++half) {
      const unsigned char* at = window + 64 * half;
      const uint64_t low = equal(load(at), a) & equal(load(at + 1), b);
      const uint64_t high = equal(load(at + 32), a) & equal(load(at + 33), b);
      bits[half] = low | high << 32;
    }
  }
  // The run finder's count of equal bytes (see DrawingDeflateRuns::equalPrefixScalar), 32 at a
  // time.
  DRAWING_AVX2 static size_t equalPrefix(const unsigned char* a, const unsigned char* b,
                                         size_t limit) {
    for (size_t length = 0; length < limit; length += 32) {
      const uint64_t same = equal(load(a + length), load(b + length));
      if (same != 0xFFFFFFFFu) {
        return std::min(limit,
                        length + static_cast<size_t>(__builtin_ctz(~static_cast<uint32_t>(same))));
      }
    }
    return limit;
  }
  DRAWING_AVX2 static __m256i load(const unsigned char* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  }
  // Bit i set where byte i of a equals byte i of b.
  DRAWING_AVX2 static uint64_t equal(__m256i a, __m256i b) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, b)));
  }

  // With the sign bit flipped, a byte's magnitude is its distance from 0x80, which the SAD
  // instruction sums eight bytes at a time.
  DRAWING_AVX2 static uint64_t sum(const unsigned char* bytes, size_t n) {
    const __m256i bias = _mm256_set1_epi8(static_cast<char>(0x80));
    __m256i total = _mm256_setzero_si256();
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
      total = _mm256_add_epi64(total, _mm256_sad_epu8(_mm256_xor_si256(v, bias), bias));
    }
    alignas(32) uint64_t lanes[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), total);
    return lanes[0] + lanes[1] + lanes[2] + lanes[3] +
           DrawingPngBands::sumMagnitudesScalar(bytes + i, n - i);
  }
};

using Coder = DrawingPngRowCoder<Isa>;

DRAWING_AVX2 std::vector<uint64_t> sampleRows(const DrawingPixelReadView& image) {
  return Coder::sampleFrequencies(image);
}

DRAWING_AVX2 uint32_t codeBand(const DrawingPixelReadView& image, const DrawingDeflateTable& table,
                               size_t first, size_t last, bool finalBand,
                               DrawingDeflateBitWriter::Bytes& out) {
  return Coder::encodeBand(image, table, first, last, finalBand, out);
}

// The CRC-32 by carry-less multiplication, 32 bytes an instruction (VPCLMULQDQ): four 32-byte
// remainders each folded over the 128 bytes after it (its two 16-byte halves each multiplied by
// x^(1024 ± 32) modulo the CRC's polynomial, bit-reversed), then into one another, the last 16
// bytes' and the rest's CRC left to libdeflate. Constant k(n) is x^n mod P, bit-reversed and
// shifted left by one, as the reversed product needs.
#define DRAWING_CLMUL __attribute__((target("avx2,pclmul,vpclmulqdq")))

DRAWING_CLMUL __m256i load256(const unsigned char* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// Each 16-byte half of `x` as its low 8 bytes times k's low 8 bytes, xor its high 8 bytes times
// k's high 8 bytes.
DRAWING_CLMUL __m256i fold(__m256i x, __m256i k) {
  return _mm256_xor_si256(_mm256_clmulepi64_epi128(x, k, 0x00),
                          _mm256_clmulepi64_epi128(x, k, 0x11));
}

DRAWING_CLMUL uint32_t crc32Folded(uint32_t crc, const unsigned char* bytes, size_t size) {
  if (size < 256) return static_cast<uint32_t>(libdeflate_crc32(crc, bytes, size));
  const __m256i by1024 = _mm256_setr_epi64x(0x1e88ef372, 0x14a7fe880, 0x1e88ef372, 0x14a7fe880);
  const __m256i by256 = _mm256_setr_epi64x(0xf1da05aa, 0x15a546366, 0xf1da05aa, 0x15a546366);
  const __m128i by128 = _mm_set_epi64x(0xccaa009e, 0x1751997d0);
  // The CRC's register (the complement of its value) goes into the first four bytes.
  __m256i a0 = _mm256_xor_si256(load256(bytes),
                                _mm256_setr_epi32(static_cast<int>(~crc), 0, 0, 0, 0, 0, 0, 0));
  __m256i a1 = load256(bytes + 32), a2 = load256(bytes + 64), a3 = load256(bytes + 96);
  bytes += 128;
  size -= 128;
  for (; size >= 128; bytes += 128, size -= 128) {
    a0 = _mm256_xor_si256(fold(a0, by1024), load256(bytes));
    a1 = _mm256_xor_si256(fold(a1, by1024), load256(bytes + 32));
    a2 = _mm256_xor_si256(fold(a2, by1024), load256(bytes + 64));
    a3 = _mm256_xor_si256(fold(a3, by1024), load256(bytes + 96));
  }
  a1 = _mm256_xor_si256(a1, fold(a0, by256));
  a2 = _mm256_xor_si256(a2, fold(a1, by256));
  a3 = _mm256_xor_si256(a3, fold(a2, by256));
  const __m128i low = _mm256_castsi256_si128(a3);
  const __m128i last = _mm_xor_si128(_mm256_extracti128_si256(a3, 1),
                                     _mm_xor_si128(_mm_clmulepi64_si128(low, by128, 0x00),
                                                   _mm_clmulepi64_si128(low, by128, 0x11)));
  // Those 16 bytes have the CRC of everything so far from a register of zeros (a CRC of
  // ~0 in libdeflate's terms); the rest goes on from it.
  unsigned char lastBytes[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lastBytes), last);
  return static_cast<uint32_t>(
      libdeflate_crc32(libdeflate_crc32(0xFFFFFFFFu, lastBytes, 16), bytes, size));
}

uint32_t crc32Plain(uint32_t crc, const unsigned char* bytes, size_t size) {
  return static_cast<uint32_t>(libdeflate_crc32(crc, bytes, size));
}

}  // namespace

const DrawingPngBands* DrawingPngBands::avx2() {
  static const DrawingPngBands bands{
      sampleRows, codeBand,
      __builtin_cpu_supports("vpclmulqdq") != 0 && __builtin_cpu_supports("pclmul") != 0
          ? crc32Folded
          : crc32Plain};
  return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("bmi") != 0 &&
                 __builtin_cpu_supports("bmi2") != 0
             ? &bands
             : nullptr;
}

#else

const DrawingPngBands* DrawingPngBands::avx2() {
  return nullptr;
}

#endif
