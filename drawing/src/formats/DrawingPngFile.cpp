// Reading PNG files through libspng.

#include "DrawingPngFile.h"

#include <libdeflate.h>
#include <spng.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "DrawingByteSink.h"
#include "DrawingImageError.h"
#include "DrawingImageSize.h"
#include "DrawingPngEncoder.h"

namespace {
struct SpngFree {
  void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using SpngContext = std::unique_ptr<spng_ctx, SpngFree>;

void checkDimensions(const std::string& name, unsigned long long width, unsigned long long height) {
  DrawingImageSize::check(name, width, height);
}

// Deflate expands at most about 1032 to 1, so a PNG file can hold no more than this many bytes
// of raster; a header that claims more is refused before anything is allocated.
constexpr unsigned long long kMaxInflation = 1032;

uint32_t bigEndian(const std::string& bytes, size_t at) {
  return uint32_t{static_cast<unsigned char>(bytes[at])} << 24 |
         uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 16 |
         uint32_t{static_cast<unsigned char>(bytes[at + 2])} << 8 |
         uint32_t{static_cast<unsigned char>(bytes[at + 3])};
}

// Every chunk of a PNG file, from the header to the end chunk, is whole and has the checksum it
// carries; otherwise the file is refused, whatever the decoder would make of it (a decoder stops
// reading at the end of the image data, and never sees a damaged last chunk or a missing end).
void checkPngChunks(const std::string& bytes, const std::string& name) {
  for (size_t at = 8;;) {
    if (bytes.size() - at < 12)
      DrawingImageError::reject(name, "the file ends before its end chunk (IEND)");
    const uint32_t length = bigEndian(bytes, at);
    if (length > 0x7FFFFFFFu || bytes.size() - at - 12 < length) {
      DrawingImageError::reject(name, "the file ends inside a chunk");
    }
    const auto* chunk = reinterpret_cast<const unsigned char*>(bytes.data()) + at + 4;
    const uint32_t stored = bigEndian(bytes, at + 8 + length);
    if (static_cast<uint32_t>(libdeflate_crc32(0, chunk, length + 4)) != stored) {
      DrawingImageError::reject(name,
                                "the checksum of chunk " + bytes.substr(at + 4, 4) + " is wrong");
    }
    if (bytes.compare(at + 4, 4, "IEND") == 0) return;
    at += 12 + length;
  }
}

DrawingImagePixels decodeAny(const std::string& bytes, const std::string& name) {
  SpngContext context(spng_ctx_new(0));
  if (!context) DrawingImageError::reject(name, "out of memory", DrawingError::Code::outOfMemory);
  spng_set_crc_action(context.get(), SPNG_CRC_ERROR, SPNG_CRC_ERROR);
  // Ancillary chunks are bounded too (text, profiles): 64 MiB each, 256 MiB in all.
  spng_set_chunk_limits(context.get(), 64u << 20, 256u << 20);
  spng_set_png_buffer(context.get(), bytes.data(), bytes.size());
  spng_ihdr ihdr{};
  if (const int error = spng_get_ihdr(context.get(), &ihdr))
    DrawingImageError::reject(name, spng_strerror(error));
  checkDimensions(name, ihdr.width, ihdr.height);
  const unsigned long long count = 1ull * ihdr.width * ihdr.height;
  if (count * 4 > kMaxInflation * bytes.size() + 4096) {
    DrawingImageError::reject(name, "the file is too small for the raster its header announces");
  }
  checkPngChunks(bytes, name);
  DrawingImagePixels image{ihdr.width, ihdr.height,
                           std::vector<uint32_t>(static_cast<size_t>(count))};
  // Decoded as red, green, blue, alpha bytes straight into the frame's memory, then turned into
  // packed pixels in place.
  if (const int error = spng_decode_image(context.get(), image.pixels.data(), count * 4,
                                          SPNG_FMT_RGBA8, SPNG_DECODE_TRNS)) {
    DrawingImageError::reject(name, spng_strerror(error));
  }
  for (uint32_t& pixel : image.pixels) {
    unsigned char rgba[4];
    std::memcpy(rgba, &pixel, 4);
    pixel = uint32_t{rgba[3]} << 24 | uint32_t{rgba[0]} << 16 | uint32_t{rgba[1]} << 8 | rgba[2];
  }
  return image;
}

}  // namespace

bool DrawingPngFile::save(const DrawingPixelReadView& frame, const std::string& filename) {
  if (!DrawingImageSize::savable(frame, filename)) return false;
  // Encoded before the file is opened: a frame that cannot be encoded leaves the file untouched.
  return DrawingByteSink::guard(filename, [&] {
    const std::vector<unsigned char> png = DrawingPngEncoder::encode(frame);
    if (png.empty()) return false;
    DrawingByteSink file = DrawingByteSink::toFile(filename);
    file.write(png.data(), png.size());
    return file.close();
  });
}

DrawingImagePixels DrawingPngFile::decode(const std::string& bytes, const std::string& name) {
  return decodeAny(bytes, name);
}
