#pragma once

// The PNG encoder's hot loop for one instruction set: a sample of rows filtered and counted for
// the Huffman table, a band of rows filtered and coded into deflate data, and the checksum of the
// image data's chunks. Each instruction
// set has a unit of its own (DrawingPngBandsPortable, DrawingPngBandsAvx2), all compiled from
// DrawingPngRowCoder and giving the same bytes; the encoder picks one at run time.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "DrawingDeflateTable.h"
#include "DrawingPixelView.h"

struct DrawingPngBands {
  // Symbol frequencies from a sample of the image's filtered rows (every row of a small image),
  // each symbol counted at least once so that rows outside the sample can use any of them.
  std::vector<uint64_t> (*sampleFrequencies)(const DrawingPixelReadView& image);
  // Rows [first, last) as deflate data: a dynamic block with the table, the rows, the end of
  // block; then, unless it is the final band, an empty stored block that ends it on a byte
  // boundary so that the next band's bytes can follow. Returns the Adler-32 of the band's
  // uncompressed (filtered) bytes.
  uint32_t (*encodeBand)(const DrawingPixelReadView& image, const DrawingDeflateTable& table,
                         size_t first, size_t last, bool finalBand,
                         DrawingDeflateBitWriter::Bytes& out);
  // The CRC-32 (as zlib's crc32) of `size` bytes after `crc`: the image data chunks' checksum.
  uint32_t (*crc32)(uint32_t crc, const unsigned char* bytes, size_t size);

  // For any processor (with SSE2 where the baseline has it).
  static const DrawingPngBands& portable();
  // For AVX2 and BMI2; nullptr when the build is not for x86 or the processor lacks either.
  static const DrawingPngBands* avx2();

  // The sum of the bytes' magnitudes read as signed (−128..127): the usual estimate of how well a
  // filtered row compresses. Each instruction set has its own; this is the plain loop they all
  // finish with.
  static DRAWING_INLINE uint64_t sumMagnitudesScalar(const unsigned char* bytes, size_t n) {
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum += bytes[i] < 128 ? bytes[i] : 256u - bytes[i];
    return sum;
  }
};
