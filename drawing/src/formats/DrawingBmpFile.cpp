// BMP files: writing through SDL, and reading every Windows BMP variant.

#include "DrawingBmpFile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <SDL.h>

#include "DrawingImageError.h"
#include "DrawingImageSize.h"
#include "DrawingSampleScale.h"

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
    return DrawingSampleScale::toEightBits(value, maximum);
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

DrawingImagePixels DrawingBmpFile::decode(const std::string& bytes, const std::string& name) {
  const Reader in(bytes, name);
  if (bytes.size() < 26) in.reject("the file ends inside the BMP header");
  const uint32_t dataOffset = in.read(10, 4);
  const uint32_t infoSize = in.read(14, 4);
  long long width = 0, height = 0;
  uint32_t bitsPerPixel = 0, compression = kRgb, coloursUsed = 0;
  size_t paletteEntryBytes = 4;
  std::array<uint32_t, 4> masks{};  // red, green, blue, alpha
  bool masksGiven = false;
  if (infoSize == 12) {
    width = in.read(18, 2);
    height = in.read(20, 2);
    bitsPerPixel = in.read(24, 2);
    paletteEntryBytes = 3;
  } else if (infoSize >= 40) {
    width = static_cast<int32_t>(in.read(18, 4));
    height = static_cast<int32_t>(in.read(22, 4));
    bitsPerPixel = in.read(28, 2);
    compression = in.read(30, 4);
    coloursUsed = in.read(46, 4);
    if (compression == kBitfields || compression == kAlphaBitfields) {
      // In the header from V2 on; after a 40-byte header, right behind it.
      const size_t count = compression == kAlphaBitfields || infoSize >= 56 ? 4 : 3;
      for (size_t i = 0; i < count; ++i) masks[i] = in.read(54 + 4 * i, 4);
      masksGiven = true;
    } else if (infoSize >= 56) {
      masks[3] = in.read(54 + 12, 4);  // an alpha mask beside plain colours (V3 and on)
    }
  } else {
    in.reject("unknown BMP header (" + std::to_string(infoSize) + " bytes)");
  }
  if (width <= 0 || height == 0) in.reject("the image has no pixels");
  const bool topDown = height < 0;
  const unsigned long long w = static_cast<unsigned long long>(width);
  const unsigned long long h = static_cast<unsigned long long>(std::llabs(height));
  DrawingImageSize::check(name, w, h);
  const bool rle = compression == kRle8 || compression == kRle4;
  if (compression != kRgb && !rle && compression != kBitfields && compression != kAlphaBitfields) {
    in.reject("BMP compression " + std::to_string(compression) + " is not read");
  }
  if ((compression == kRle8 && bitsPerPixel != 8) || (compression == kRle4 && bitsPerPixel != 4) ||
      (masksGiven && bitsPerPixel != 16 && bitsPerPixel != 32) ||
      (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 &&
       bitsPerPixel != 24 && bitsPerPixel != 32)) {
    in.reject("unsupported BMP format (" + std::to_string(bitsPerPixel) + " bits, compression " +
              std::to_string(compression) + ")");
  }

  // The palette, for 1, 4 and 8 bits a pixel: right after the header (and masks).
  std::vector<uint32_t> palette;
  if (bitsPerPixel <= 8) {
    const size_t most = size_t{1} << bitsPerPixel;
    const size_t start = 14 + infoSize + (masksGiven && infoSize == 40 ? 12 : 0);
    // As many as the header says, or else as fit between the header and the pixel data.
    const size_t fit = dataOffset > start ? (dataOffset - start) / paletteEntryBytes : 0;
    const size_t count =
        coloursUsed != 0 ? std::min<size_t>(coloursUsed, most) : std::min(most, fit);
    for (size_t i = 0; i < count; ++i) {
      const size_t at = start + i * paletteEntryBytes;
      if (!in.has(at, 3)) in.reject("the file ends inside the palette");
      palette.push_back(0xFF000000u | uint32_t{in.byte(at + 2)} << 16 |
                        uint32_t{in.byte(at + 1)} << 8 | in.byte(at));
    }
  }
  // Colours of 16 and 32 bits: the masks given, or the defaults (5-5-5, and 8-8-8 with the fourth
  // byte unused).
  if (!masksGiven && bitsPerPixel == 16) masks = {0x7C00, 0x03E0, 0x001F, masks[3]};
  if (!masksGiven && bitsPerPixel == 32) masks = {0xFF0000, 0xFF00, 0xFF, masks[3]};
  std::array<Channel, 4> channels;
  for (size_t i = 0; i < 4; ++i) {
    if (!Channel::make(masks[i], channels[i])) in.reject("a channel mask is not one run of bits");
  }
  const bool alpha = channels[3].maximum != 0;

  // Enough data for the raster before anything of its size is allocated: uncompressed, whole
  // rows padded to four bytes; run-length encoded, two bytes at least for every 510 pixels.
  const unsigned long long rowBytes = (w * bitsPerPixel + 31) / 32 * 4;
  const size_t available = dataOffset < bytes.size() ? bytes.size() - dataOffset : 0;
  if ((!rle && available / rowBytes < h) || (rle && available < (w * h / 510 + 2))) {
    in.reject("the file ends before the raster does");
  }

  DrawingImagePixels image{static_cast<size_t>(w), static_cast<size_t>(h),
                           std::vector<uint32_t>(static_cast<size_t>(w * h), 0)};
  const auto put = [&](size_t x, size_t row, uint32_t pixel) {
    const size_t y = topDown ? row : image.height - 1 - row;
    image.pixels[y * image.width + x] = pixel;
  };
  const auto fromPalette = [&](uint32_t index) {
    if (index >= palette.size()) in.reject("a pixel's colour index is past the palette");
    return palette[index];
  };

  // The common case, and what saveBMP writes: 32 bits with red, green and blue in their packed
  // places; rows are copied, with alpha set where the header gives none.
  if (bitsPerPixel == 32 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF &&
      (masks[3] == 0 || masks[3] == 0xFF000000u)) {
    for (size_t row = 0; row < image.height; ++row) {
      const size_t y = topDown ? row : image.height - 1 - row;
      uint32_t* out = image.pixels.data() + y * image.width;
      std::memcpy(out, bytes.data() + dataOffset + row * static_cast<size_t>(rowBytes),
                  image.width * 4);
      if (!alpha) {
        for (size_t x = 0; x < image.width; ++x) out[x] |= 0xFF000000u;
      }
    }
    return image;
  }
  if (!rle) {
    for (size_t row = 0; row < image.height; ++row) {
      const size_t start = dataOffset + row * static_cast<size_t>(rowBytes);
      for (size_t x = 0; x < image.width; ++x) {
        uint32_t pixel = 0;
        switch (bitsPerPixel) {
          case 1:
          case 4:
          case 8: {
            const size_t bit = x * bitsPerPixel;
            const uint32_t byte = in.byte(start + bit / 8);
            const uint32_t index =
                (byte >> (8 - bitsPerPixel - bit % 8)) & ((1u << bitsPerPixel) - 1);
            pixel = fromPalette(index);
            break;
          }
          case 24: {
            const size_t at = start + 3 * x;
            pixel = 0xFF000000u | uint32_t{in.byte(at + 2)} << 16 | uint32_t{in.byte(at + 1)} << 8 |
                    in.byte(at);
            break;
          }
          default: {
            const size_t size = bitsPerPixel / 8;
            uint32_t value = 0;
            for (size_t i = 0; i < size; ++i)
              value |= uint32_t{in.byte(start + size * x + i)} << (8 * i);
            pixel = (alpha ? channels[3].read(value) : 255u) << 24 | channels[0].read(value) << 16 |
                    channels[1].read(value) << 8 | channels[2].read(value);
            break;
          }
        }
        put(x, row, pixel);
      }
    }
    return image;
  }

  // Run-length data: pairs (count, index) repeat an index; (0, 0) ends a row, (0, 1) the image,
  // (0, 2, dx, dy) moves ahead; (0, n) gives n indices as they are, padded to two bytes. A run
  // past its row, or a move past the image, is refused. Pixels that nothing sets are transparent.
  const bool four = compression == kRle4;
  size_t at = dataOffset, x = 0, row = 0;
  const auto next = [&]() -> uint32_t {
    if (at >= bytes.size()) in.reject("the run-length data ends before its end of image");
    return in.byte(at++);
  };
  for (;;) {
    const uint32_t count = next(), value = next();
    if (count > 0) {
      if (row >= image.height || count > image.width - x) {
        in.reject("run-length data runs past its row");
      }
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t index = four ? (i % 2 == 0 ? value >> 4 : value & 15) : value;
        put(x++, row, fromPalette(index));
      }
    } else if (value == 0) {
      x = 0;
      ++row;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      const uint32_t dx = next(), dy = next();
      if (dx > image.width - x || dy > image.height - row) {
        in.reject("run-length data moves past the image");
      }
      x += dx;
      row += dy;
    } else {
      if (row >= image.height || value > image.width - x) {
        in.reject("run-length data runs past its row");
      }
      const size_t dataBytes = four ? (value + 1) / 2 : value;
      uint32_t current = 0;
      for (uint32_t i = 0; i < value; ++i) {
        if (!four) {
          current = next();
          put(x++, row, fromPalette(current));
        } else {
          if (i % 2 == 0) current = next();
          put(x++, row, fromPalette(i % 2 == 0 ? current >> 4 : current & 15));
        }
      }
      if (dataBytes % 2 == 1) next();
    }
  }
  return image;
}

bool DrawingBmpFile::save(const DrawingPixelReadView& frame, const std::string& filename) {
  if (!DrawingImageSize::savable(frame)) return false;
  // The surface is laid over the frame's own memory (SDL only reads it here); it is made before
  // the file is opened, so a surface failure leaves any existing file untouched.
  const int w = static_cast<int>(frame.width);
  const int h = static_cast<int>(frame.height);
  SDL_Surface* surface = SDL_CreateRGBSurfaceFrom(const_cast<uint32_t*>(frame.pixels), w, h, 32,
                                                  static_cast<int>(frame.stride * 4), 0x00FF0000,
                                                  0x0000FF00, 0x000000FF, 0xFF000000);
  if (surface == nullptr) return false;
  // SDL's own file stream, as the window's saveBMP has always used it; its name is UTF-8.
  SDL_RWops* stream = SDL_RWFromFile(filename.c_str(), "wb");
  bool saved = false;
  if (stream != nullptr) {
    // The 1 hands the stream to SDL, which closes it also after an error.
    saved = SDL_SaveBMP_RW(surface, stream, 1) == 0;
  }
  SDL_FreeSurface(surface);
  return saved;
}
