// Reading Truevision TGA files.

#include "DrawingTgaFile.h"

#include <cstdint>
#include <vector>

#include "Colour.h"
#include "DrawingImageError.h"
#include "DrawingImageSize.h"

namespace {

constexpr size_t kHeaderBytes = 18;

uint32_t byteAt(const std::string& bytes, size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}
uint32_t word(const std::string& bytes, size_t at) {
  return byteAt(bytes, at) | byteAt(bytes, at + 1) << 8;
}

struct Header {
  uint32_t idLength, mapType, imageType, mapFirst, mapLength, mapDepth, width, height, depth,
      descriptor;
  explicit Header(const std::string& bytes)
      : idLength(byteAt(bytes, 0)),
        mapType(byteAt(bytes, 1)),
        imageType(byteAt(bytes, 2)),
        mapFirst(word(bytes, 3)),
        mapLength(word(bytes, 5)),
        mapDepth(byteAt(bytes, 7)),
        width(word(bytes, 12)),
        height(word(bytes, 14)),
        depth(byteAt(bytes, 16)),
        descriptor(byteAt(bytes, 17)) {}
  bool colourMapped() const { return (imageType & 7) == 1; }
  bool grey() const { return (imageType & 7) == 3; }
  bool runLength() const { return imageType >= 9; }
  uint32_t alphaBits() const { return descriptor & 15; }
};

bool isColourDepth(uint32_t depth) {
  return depth == 15 || depth == 16 || depth == 24 || depth == 32;
}

// One stored colour of `depth` bits at `at` as a packed pixel. 15 and 16-bit colours are
// A1R5G5B5, each five-bit channel widened to eight by the readers' one rounding rule; alpha
// counts only when the header says the pixels carry it.
uint32_t colourAt(const unsigned char* at, uint32_t depth, bool alpha) {
  switch (depth) {
    case 15:
    case 16: {
      const uint32_t value = at[0] | uint32_t{at[1]} << 8;
      const auto widen = [](uint32_t five) { return Colour::toEightBits(five, 31); };
      const uint32_t a = alpha && depth == 16 ? ((value >> 15) != 0 ? 255u : 0u) : 255u;
      return a << 24 | widen((value >> 10) & 31) << 16 | widen((value >> 5) & 31) << 8 |
             widen(value & 31);
    }
    case 24:
      return 0xFF000000u | uint32_t{at[2]} << 16 | uint32_t{at[1]} << 8 | at[0];
    default:
      return (alpha ? uint32_t{at[3]} : 255u) << 24 | uint32_t{at[2]} << 16 | uint32_t{at[1]} << 8 |
             at[0];
  }
}

}  // namespace

bool DrawingTgaFile::looksLikeTga(const std::string& bytes) {
  if (bytes.size() < kHeaderBytes) return false;
  const Header header(bytes);
  const uint32_t kind = header.imageType & ~8u;
  if (header.mapType > 1 || (header.imageType & 4) != 0 || kind < 1 || kind > 3) return false;
  if (header.colourMapped()) {
    return header.mapType == 1 && (header.depth == 8 || header.depth == 16) &&
           isColourDepth(header.mapDepth);
  }
  // A true-colour or grey file may carry a colour map it does not use; its entries must still
  // have a size.
  if (header.mapType == 1 && !isColourDepth(header.mapDepth)) return false;
  if (header.grey()) return header.depth == 8 || header.depth == 16;
  return isColourDepth(header.depth) && (header.descriptor & 0xC0) == 0;
}

DrawingImagePixels DrawingTgaFile::decode(const std::string& bytes, const std::string& name) {
  const auto reject = [&name](const std::string& reason) {
    DrawingImageError::reject(name, reason);
  };
  if (!looksLikeTga(bytes)) reject("not a TGA file this reader knows");
  const Header header(bytes);
  DrawingImageSize::check(name, header.width, header.height);
  const size_t count = size_t{header.width} * header.height;
  const bool alpha = header.alphaBits() > 0;
  size_t at = kHeaderBytes + header.idLength;

  // The colour map, when there is one; a true-colour or grey file's own is skipped.
  std::vector<uint32_t> map;
  if (header.mapType == 1) {
    const size_t entryBytes = (header.mapDepth + 7) / 8;
    if (bytes.size() < at || (bytes.size() - at) / entryBytes < header.mapLength) {
      reject("the file ends inside the colour map");
    }
    if (!header.colourMapped()) {
      at += entryBytes * header.mapLength;
    } else {
      map.resize(size_t{header.mapFirst} + header.mapLength, 0xFF000000u);
      for (size_t i = 0; i < header.mapLength; ++i, at += entryBytes) {
        map[header.mapFirst + i] = colourAt(
            reinterpret_cast<const unsigned char*>(bytes.data()) + at, header.mapDepth, alpha);
      }
    }
  }
  const size_t pixelBytes = (header.depth + 7) / 8;
  // The raster must be there before a frame of its size is made: uncompressed, all of it; run
  // length encoded, at least a packet byte and a pixel for every 128 pixels.
  const size_t available = bytes.size() >= at ? bytes.size() - at : 0;
  if ((!header.runLength() && available / pixelBytes < count) ||
      (header.runLength() && available / (pixelBytes + 1) < (count + 127) / 128)) {
    reject("the file ends before the raster does");
  }

  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto pixelAt = [&](size_t offset) -> uint32_t {
    const unsigned char* p = data + offset;
    if (header.colourMapped()) {
      const size_t index = header.depth == 8 ? p[0] : (p[0] | size_t{p[1]} << 8);
      if (index >= map.size()) reject("a pixel's colour index is past the colour map");
      return map[index];
    }
    if (header.grey()) {  // 16 bits: grey, then alpha
      const uint32_t a = header.depth == 16 && alpha ? p[1] : 255u;
      return a << 24 | uint32_t{p[0]} * 0x010101u;
    }
    return colourAt(p, header.depth, alpha);
  };
  // Pixels in file order, then put in place: rows run from the bottom unless the descriptor's
  // bit 5 says from the top, and from the left unless its bit 4 says from the right.
  std::vector<uint32_t> ordered(count);
  if (!header.runLength()) {
    for (size_t i = 0; i < count; ++i) ordered[i] = pixelAt(at + i * pixelBytes);
  } else {
    for (size_t i = 0; i < count;) {
      if (at >= bytes.size()) reject("the run-length data ends before the raster does");
      const uint32_t packet = data[at++];
      const size_t length = (packet & 127) + 1;
      if (length > count - i) reject("a run-length packet runs past the end of the raster");
      const bool repeated = (packet & 128) != 0;
      const size_t needed = repeated ? pixelBytes : length * pixelBytes;
      if (bytes.size() - at < needed) reject("the run-length data ends before the raster does");
      if (repeated) {
        const uint32_t pixel = pixelAt(at);
        for (size_t k = 0; k < length; ++k) ordered[i++] = pixel;
      } else {
        for (size_t k = 0; k < length; ++k) ordered[i++] = pixelAt(at + k * pixelBytes);
      }
      at += needed;
    }
  }
  DrawingImagePixels image{header.width, header.height, std::vector<uint32_t>(count)};
  const bool fromTop = (header.descriptor & 0x20) != 0, fromRight = (header.descriptor & 0x10) != 0;
  for (size_t row = 0; row < header.height; ++row) {
    const size_t y = fromTop ? row : header.height - 1 - row;
    for (size_t column = 0; column < header.width; ++column) {
      const size_t x = fromRight ? header.width - 1 - column : column;
      image.pixels[y * header.width + x] = ordered[row * header.width + column];
    }
  }
  return image;
}
