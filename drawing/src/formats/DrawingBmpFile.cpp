// BMP files: writing through SDL, and reading every Windows BMP variant.

#include "DrawingBmpFile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include "DrawingFailureRecord.h"

#include <SDL.h>

#include "Colour.h"
#include "DrawingImageError.h"
#include "DrawingImageSize.h"

namespace {

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6;

// One channel of a pixel: its mask's position and width, read out and widened to eight bits
// (by the readers' one rounding rule).
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t maximum = 0;

  static bool make(uint32_t mask, Channel& channel) {
    channel = Channel();
    if (mask == 0) return true;
    channel.mask = mask;
    while (((mask >> channel.shift) & 1) == 0) ++channel.shift;
    const uint32_t bits = mask >> channel.shift;
    if ((bits & (bits + 1)) != 0) return false;  // not one run of set bits
    channel.maximum = bits;
    return true;
  }
  uint32_t read(uint32_t pixel) const {
    if (maximum == 0) return 0;
    const uint32_t value = (pixel & mask) >> shift;
    if (maximum == 255) return value;
    return Colour::toEightBits(value, maximum);
  }
};

class Reader {
 public:
  Reader(const std::string& bytes, const std::string& name) : bytes_(bytes), name_(name) {}

  [[noreturn]] void reject(const std::string& reason) const {
    DrawingImageError::reject(name_, reason);
  }
  bool has(size_t at, size_t size) const {
    return at <= bytes_.size() && size <= bytes_.size() - at;
  }
  uint32_t read(size_t at, size_t size) const {
    if (!has(at, size)) reject("the file ends inside the BMP header");
    uint32_t value = 0;
    for (size_t i = 0; i < size; ++i) {
      value |= uint32_t{static_cast<unsigned char>(bytes_[at + i])} << (8 * i);
    }
    return value;
  }
  unsigned char byte(size_t at) const { return static_cast<unsigned char>(bytes_[at]); }

 private:
  const std::string& bytes_;
  const std::string& name_;
};

}  // namespace

namespace {

// What the headers say: the raster's size and order, its pixel layout and where its data is.
struct BmpLayout {
  uint32_t dataOffset = 0, infoSize = 0;
  long long width = 0, height = 0;
  uint32_t bitsPerPixel = 0, compression = kRgb, coloursUsed = 0;
  size_t paletteEntryBytes = 4;
  std::array<uint32_t, 4> masks{};  // red, green, blue, alpha
  bool masksGiven = false;
};

// The file header and the core (12-byte) or info (40 bytes and more) header, every value checked
// (the size by the readers' one rule).
BmpLayout readLayout(const Reader& in, size_t fileSize, const std::string& name) {
  if (fileSize < 26) in.reject("the file ends inside the BMP header");
  BmpLayout l;
  l.dataOffset = in.read(10, 4);
  l.infoSize = in.read(14, 4);
  if (l.infoSize == 12) {
    l.width = in.read(18, 2);
    l.height = in.read(20, 2);
    l.bitsPerPixel = in.read(24, 2);
    l.paletteEntryBytes = 3;
  } else if (l.infoSize >= 40) {
    l.width = static_cast<int32_t>(in.read(18, 4));
    l.height = static_cast<int32_t>(in.read(22, 4));
    l.bitsPerPixel = in.read(28, 2);
    l.compression = in.read(30, 4);
    l.coloursUsed = in.read(46, 4);
    if (l.compression == kBitfields || l.compression == kAlphaBitfields) {
      // In the header from V2 on; after a 40-byte header, right behind it.
      const size_t count = l.compression == kAlphaBitfields || l.infoSize >= 56 ? 4 : 3;
      for (size_t i = 0; i < count; ++i) l.masks[i] = in.read(54 + 4 * i, 4);
      l.masksGiven = true;
    } else if (l.infoSize >= 56) {
      l.masks[3] = in.read(54 + 12, 4);  // an alpha mask beside plain colours (V3 and on)
    }
  } else {
    in.reject("unknown BMP header (" + std::to_string(l.infoSize) + " bytes)");
  }
  // A side of zero is the size rule's to refuse; a negative width has no pixels either.
  if (l.width < 0) in.reject("the image has no pixels");
  DrawingImageSize::check(name, static_cast<unsigned long long>(l.width),
                          static_cast<unsigned long long>(std::llabs(l.height)));
  const bool rle = l.compression == kRle8 || l.compression == kRle4;
  if (l.compression != kRgb && !rle && l.compression != kBitfields &&
      l.compression != kAlphaBitfields) {
    in.reject("BMP compression " + std::to_string(l.compression) + " is not read");
  }
  const uint32_t bits = l.bitsPerPixel;
  if ((l.compression == kRle8 && bits != 8) || (l.compression == kRle4 && bits != 4) ||
      (l.masksGiven && bits != 16 && bits != 32) ||
      (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
    in.reject("unsupported BMP format (" + std::to_string(bits) + " bits, compression " +
              std::to_string(l.compression) + ")");
  }
  return l;
}

// The palette, for 1, 4 and 8 bits a pixel: right after the header (and masks), as many entries
// as the header says, or else as fit between the header and the pixel data.
std::vector<uint32_t> readPalette(const Reader& in, const BmpLayout& l) {
  std::vector<uint32_t> palette;
  if (l.bitsPerPixel > 8) return palette;
  const size_t most = size_t{1} << l.bitsPerPixel;
  const size_t start = 14 + l.infoSize + (l.masksGiven && l.infoSize == 40 ? 12 : 0);
  const size_t fit = l.dataOffset > start ? (l.dataOffset - start) / l.paletteEntryBytes : 0;
  const size_t count =
      l.coloursUsed != 0 ? std::min<size_t>(l.coloursUsed, most) : std::min(most, fit);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = start + i * l.paletteEntryBytes;
    if (!in.has(at, 3)) in.reject("the file ends inside the palette");
    palette.push_back(0xFF000000u | uint32_t{in.byte(at + 2)} << 16 |
                      uint32_t{in.byte(at + 1)} << 8 | in.byte(at));
  }
  return palette;
}

// The image being filled, rows in the file's order (bottom-up unless the height was negative),
// and its palette.
class BmpRaster {
 public:
  BmpRaster(const Reader& in, DrawingImagePixels& image, bool topDown,
            std::vector<uint32_t> palette)
      : in_(in), image_(image), topDown_(topDown), palette_(std::move(palette)) {}

  uint32_t* row(size_t row) const {
    return image_.pixels.data() + (topDown_ ? row : image_.height - 1 - row) * image_.width;
  }
  void put(size_t x, size_t row, uint32_t pixel) const { this->row(row)[x] = pixel; }
  uint32_t fromPalette(uint32_t index) const {
    if (index >= palette_.size()) in_.reject("a pixel's colour index is past the palette");
    return palette_[index];
  }
  size_t width() const { return image_.width; }
  size_t height() const { return image_.height; }

 private:
  const Reader& in_;
  DrawingImagePixels& image_;
  bool topDown_;
  std::vector<uint32_t> palette_;
};

// Rows of whole pixels, each padded to four bytes: palette indices of 1, 4 or 8 bits, 24-bit
// blue-green-red, or 16 and 32 bits through the channel masks.
void readUncompressed(const Reader& in, const BmpLayout& l, const std::array<Channel, 4>& channels,
                      size_t rowBytes, const BmpRaster& raster) {
  const bool alpha = channels[3].maximum != 0;
  const uint32_t bits = l.bitsPerPixel;
  for (size_t row = 0; row < raster.height(); ++row) {
    const size_t start = l.dataOffset + row * rowBytes;
    for (size_t x = 0; x < raster.width(); ++x) {
      uint32_t pixel = 0;
      if (bits <= 8) {
        const size_t bit = x * bits;
        const uint32_t byte = in.byte(start + bit / 8);
        pixel = raster.fromPalette((byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1));
      } else if (bits == 24) {
        const size_t at = start + 3 * x;
        pixel = 0xFF000000u | uint32_t{in.byte(at + 2)} << 16 | uint32_t{in.byte(at + 1)} << 8 |
                in.byte(at);
      } else {
        const size_t size = bits / 8;
        uint32_t value = 0;
        for (size_t i = 0; i < size; ++i)
          value |= uint32_t{in.byte(start + size * x + i)} << (8 * i);
        pixel = (alpha ? channels[3].read(value) : 255u) << 24 | channels[0].read(value) << 16 |
                channels[1].read(value) << 8 | channels[2].read(value);
      }
      raster.put(x, row, pixel);
    }
  }
}

// Run-length data: pairs (count, index) repeat an index; (0, 0) ends a row, (0, 1) the image,
// (0, 2, dx, dy) moves ahead; (0, n) gives n indices as they are, padded to two bytes. A run
// past its row, or a move past the image, is refused. Pixels that nothing sets are transparent.
void readRunLength(const Reader& in, const std::string& bytes, const BmpLayout& l,
                   const BmpRaster& raster) {
  const bool four = l.compression == kRle4;
  size_t at = l.dataOffset, x = 0, row = 0;
  const auto next = [&]() -> uint32_t {
    if (at >= bytes.size()) in.reject("the run-length data ends before its end of image");
    return in.byte(at++);
  };
  for (;;) {
    const uint32_t count = next(), value = next();
    if (count > 0) {
      if (row >= raster.height() || count > raster.width() - x) {
        in.reject("run-length data runs past its row");
      }
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t index = four ? (i % 2 == 0 ? value >> 4 : value & 15) : value;
        raster.put(x++, row, raster.fromPalette(index));
      }
    } else if (value == 0) {
      x = 0;
      ++row;
    } else if (value == 1) {
      return;
    } else if (value == 2) {
      const uint32_t dx = next(), dy = next();
      if (dx > raster.width() - x || dy > raster.height() - row) {
        in.reject("run-length data moves past the image");
      }
      x += dx;
      row += dy;
    } else {
      if (row >= raster.height() || value > raster.width() - x) {
        in.reject("run-length data runs past its row");
      }
      const size_t dataBytes = four ? (value + 1) / 2 : value;
      uint32_t current = 0;
      for (uint32_t i = 0; i < value; ++i) {
        if (!four) {
          current = next();
          raster.put(x++, row, raster.fromPalette(current));
        } else {
          if (i % 2 == 0) current = next();
          raster.put(x++, row, raster.fromPalette(i % 2 == 0 ? current >> 4 : current & 15));
        }
      }
      if (dataBytes % 2 == 1) next();
    }
  }
}

}  // namespace

DrawingImagePixels DrawingBmpFile::decode(const std::string& bytes, const std::string& name) {
  const Reader in(bytes, name);
  BmpLayout l = readLayout(in, bytes.size(), name);
  const unsigned long long w = static_cast<unsigned long long>(l.width);
  const unsigned long long h = static_cast<unsigned long long>(std::llabs(l.height));
  std::vector<uint32_t> palette = readPalette(in, l);
  // Colours of 16 and 32 bits: the masks given, or the defaults (5-5-5, and 8-8-8 with the fourth
  // byte unused).
  if (!l.masksGiven && l.bitsPerPixel == 16) l.masks = {0x7C00, 0x03E0, 0x001F, l.masks[3]};
  if (!l.masksGiven && l.bitsPerPixel == 32) l.masks = {0xFF0000, 0xFF00, 0xFF, l.masks[3]};
  std::array<Channel, 4> channels;
  for (size_t i = 0; i < 4; ++i) {
    if (!Channel::make(l.masks[i], channels[i])) in.reject("a channel mask is not one run of bits");
  }

  // Enough data for the raster before anything of its size is allocated: uncompressed, whole
  // rows padded to four bytes; run-length encoded, two bytes at least for every 510 pixels.
  const bool rle = l.compression == kRle8 || l.compression == kRle4;
  const unsigned long long rowBytes = (w * l.bitsPerPixel + 31) / 32 * 4;
  const size_t available = l.dataOffset < bytes.size() ? bytes.size() - l.dataOffset : 0;
  if ((!rle && available / rowBytes < h) || (rle && available < (w * h / 510 + 2))) {
    in.reject("the file ends before the raster does");
  }

  DrawingImagePixels image{static_cast<size_t>(w), static_cast<size_t>(h),
                           std::vector<uint32_t>(static_cast<size_t>(w * h), 0)};
  const BmpRaster raster(in, image, l.height < 0, std::move(palette));
  if (rle) {
    readRunLength(in, bytes, l, raster);
  } else if (l.bitsPerPixel == 32 && l.masks[0] == 0xFF0000 && l.masks[1] == 0xFF00 &&
             l.masks[2] == 0xFF && (l.masks[3] == 0 || l.masks[3] == 0xFF000000u)) {
    // The common case, and what saveBMP writes: 32 bits with red, green and blue in their
    // packed places; rows are copied, with alpha set where the header gives none.
    for (size_t row = 0; row < image.height; ++row) {
      uint32_t* out = raster.row(row);
      std::memcpy(out, bytes.data() + l.dataOffset + row * static_cast<size_t>(rowBytes),
                  image.width * 4);
      if (channels[3].maximum == 0) {
        for (size_t x = 0; x < image.width; ++x) out[x] |= 0xFF000000u;
      }
    }
  } else {
    readUncompressed(in, l, channels, static_cast<size_t>(rowBytes), raster);
  }
  return image;
}

bool DrawingBmpFile::save(const DrawingPixelReadView& frame, const std::string& filename) {
  if (!DrawingImageSize::savable(frame, filename)) return false;
  // The surface is laid over the frame's own memory (SDL only reads it here); it is made before
  // the file is opened, so a surface failure leaves any existing file untouched.
  const int w = static_cast<int>(frame.width);
  const int h = static_cast<int>(frame.height);
  SDL_Surface* surface = SDL_CreateRGBSurfaceFrom(const_cast<uint32_t*>(frame.pixels), w, h, 32,
                                                  static_cast<int>(frame.stride * 4), 0x00FF0000,
                                                  0x0000FF00, 0x000000FF, 0xFF000000);
  if (surface == nullptr) {
    return DrawingFailureRecord::record(DrawingError::Code::outOfMemory, filename, SDL_GetError());
  }
  // SDL's own file stream, as the window's saveBMP has always used it; its name is UTF-8.
  SDL_RWops* stream = SDL_RWFromFile(filename.c_str(), "wb");
  bool saved = false;
  if (stream != nullptr) {
    // The 1 hands the stream to SDL, which closes it also after an error.
    saved = SDL_SaveBMP_RW(surface, stream, 1) == 0;
  }
  if (!saved)
    DrawingFailureRecord::record(DrawingError::Code::cannotWrite, filename, SDL_GetError());
  SDL_FreeSurface(surface);
  return saved;
}
