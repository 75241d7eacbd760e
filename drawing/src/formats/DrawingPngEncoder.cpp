// The PNG encoder's framing: the image cut into bands of rows, each coded on a thread of its own
// by the instruction set's hot loop (DrawingPngBands) with one table built from a sample, the bands
// joined into one zlib stream with its checksum, and the chunks around it.

#include "DrawingPngEncoder.h"
#include "DrawingDeflateTable.h"
#include "DrawingFailureRecord.h"
#include "DrawingPngBands.h"

#include <libdeflate.h>

#include <algorithm>
#include <exception>
#include <new>
#include <string>
#include <thread>
#include <utility>

namespace {

// The Adler-32 of two byte runs one after the other, from each run's own and the second run's
// length: the first sum adds up (less the one each starts from), and each byte of the first
// run counts `length` more times in the second sum. Exact for any 64-bit length.
uint32_t adler32Joined(uint32_t first, uint32_t second, uint64_t length) {
  constexpr uint64_t kBase = 65521;
  const uint64_t a1 = first & 0xFFFF, b1 = first >> 16, a2 = second & 0xFFFF, b2 = second >> 16;
  const uint64_t a = (a1 + a2 + kBase - 1) % kBase;
  const uint64_t b = (b1 + b2 + length % kBase * ((a1 + kBase - 1) % kBase)) % kBase;
  return static_cast<uint32_t>(b << 16 | a);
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
  const DrawingFailureRecord::Scope scope;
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
  const DrawingPngBands* avx2 = path == Path::Fastest ? DrawingPngBands::avx2() : nullptr;
  const DrawingPngBands& coder = avx2 != nullptr ? *avx2 : DrawingPngBands::portable();
  const DrawingDeflateTable table =
      DrawingDeflateTable::fromFrequencies(coder.sampleFrequencies(view));

  // Bands of rows, one a thread; each is deflate data that ends on a byte boundary, so they are
  // joined by concatenation, and their checksums combined.
  const size_t bands = std::max<size_t>(1, std::min<size_t>(threads, height / 16 + 1));
  std::vector<DrawingDeflateBitWriter::Bytes> deflated(bands);
  std::vector<uint32_t> adlers(bands, 1);
  std::vector<size_t> starts(bands + 1);
  for (size_t b = 0; b <= bands; ++b) starts[b] = height * b / bands;
  {
    // Running out of memory in any band (on a worker or here) is carried out of the band and
    // rethrown once every started worker has been joined.
    std::vector<char> outOfMemory(bands, 0);
    const auto encodeOne = [&](size_t b) noexcept {
      try {
        adlers[b] =
            coder.encodeBand(view, table, starts[b], starts[b + 1], b + 1 == bands, deflated[b]);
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
  // IDAT chunks of at most 1 GiB, each copied once from its pieces into the file.
  const unsigned char zlibHeader[2] = {0x78, 0x01};
  unsigned char zlibEnd[4];
  for (size_t i = 0; i < 4; ++i) zlibEnd[i] = static_cast<unsigned char>(adler >> (24 - 8 * i));
  std::vector<std::pair<const unsigned char*, size_t>> pieces;
  pieces.emplace_back(zlibHeader, sizeof zlibHeader);
  for (const auto& part : deflated) pieces.emplace_back(part.data(), part.size());
  pieces.emplace_back(zlibEnd, sizeof zlibEnd);
  size_t total = 0;
  for (const auto& piece : pieces) total += piece.second;
  constexpr size_t kChunk = size_t{1} << 30;
  png.reserve(png.size() + total + 12 * (total / kChunk + 2));
  size_t piece = 0, within = 0;
  for (size_t at = 0; at < total; at += kChunk) {
    const size_t size = std::min(kChunk, total - at);
    putBigEndian(png, static_cast<uint32_t>(size));
    const size_t start = png.size();
    png.insert(png.end(), {'I', 'D', 'A', 'T'});
    for (size_t left = size; left > 0;) {
      const size_t take = std::min(left, pieces[piece].second - within);
      png.insert(png.end(), pieces[piece].first + within, pieces[piece].first + within + take);
      left -= take;
      within += take;
      if (within == pieces[piece].second) {
        ++piece;
        within = 0;
      }
    }
    putBigEndian(png, coder.crc32(0, png.data() + start, size + 4));
  }
  putChunk(png, "IEND", nullptr, 0);
  return png;
}
