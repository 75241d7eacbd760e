#include "DrawingImageFile.h"

#include <SDL.h>
#include <libdeflate.h>
#include <spng.h>
#include <sys/stat.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>

#include "DrawingBmpFile.h"
#include "DrawingImageError.h"
#include "DrawingJpegFile.h"
#include "DrawingPngEncoder.h"
#include "DrawingTgaFile.h"

namespace {

// True when the view can be written as it stands: it has pixels (a file of none is one that no
// reader, the library's included, accepts), width × height are exactly what it holds, and a
// row's byte count fits the int pitch SDL takes.
bool isSavable(const DrawingImageFile::View& frame) {
  if (frame.width == 0 || frame.height == 0) return false;
  if (frame.height > SIZE_MAX / frame.width) return false;
  return frame.width * frame.height == frame.count &&
         frame.width <= static_cast<size_t>(INT_MAX) / 4 &&
         frame.height <= static_cast<size_t>(INT_MAX);
}

// Red, green and blue bytes of `count` packed pixels, in that order, into `out`.
void toRgb(const uint32_t* pixels, size_t count, unsigned char* out) {
  for (size_t i = 0; i < count; ++i) {
    const uint32_t pixel = pixels[i];
    *out++ = static_cast<unsigned char>(pixel >> 16);
    *out++ = static_cast<unsigned char>(pixel >> 8);
    *out++ = static_cast<unsigned char>(pixel);
  }
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
struct SpngFree {
  void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using SpngContext = std::unique_ptr<spng_ctx, SpngFree>;

[[noreturn]] void fail(const std::string& name, const std::string& reason) {
  throw DrawingImageError(name, reason);
}

void checkDimensions(const std::string& name, unsigned long long width, unsigned long long height) {
  if (width == 0 || height == 0) fail(name, "the image has no pixels");
  if (width > DrawingImageFile::kMaxPixels || height > DrawingImageFile::kMaxPixels ||
      width * height > DrawingImageFile::kMaxPixels) {
    fail(name, "the image is too large (" + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels; at most 2147483647 pixels)");
  }
}

// Netpbm header fields: decimal numbers separated by whitespace, with comments (from "#" to the
// end of the line) allowed between them.
class PpmHeader {
 public:
  PpmHeader(const std::string& bytes, const std::string& name) : bytes_(bytes), name_(name) {}

  unsigned long long number(const char* what) {
    skipSpaceAndComments();
    if (at_ >= bytes_.size()) fail(name_, std::string("the header ends before the ") + what);
    if (bytes_[at_] < '0' || bytes_[at_] > '9') {
      fail(name_, std::string("the ") + what + " is not a number");
    }
    unsigned long long value = 0;
    while (at_ < bytes_.size() && bytes_[at_] >= '0' && bytes_[at_] <= '9') {
      value = value * 10 + static_cast<unsigned long long>(bytes_[at_] - '0');
      if (value > 0xFFFFFFFFull) fail(name_, std::string("the ") + what + " is too large");
      ++at_;
    }
    return value;
  }
  // After the last header field: exactly one whitespace character, then the raster.
  size_t rasterStart() {
    if (at_ >= bytes_.size() || !isSpace(bytes_[at_])) {
      fail(name_, "no whitespace after the header");
    }
    return at_ + 1;
  }
  size_t position() const { return at_; }
  void skipSpaceAndComments() {
    while (at_ < bytes_.size()) {
      if (isSpace(bytes_[at_])) {
        ++at_;
      } else if (bytes_[at_] == '#') {
        while (at_ < bytes_.size() && bytes_[at_] != '\n' && bytes_[at_] != '\r') ++at_;
      } else {
        break;
      }
    }
  }

 private:
  static bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  }
  const std::string& bytes_;
  const std::string& name_;
  size_t at_ = 2;
};

// A sample of 0..maxval scaled to 0..255, rounded to nearest.
inline uint32_t scaleSample(unsigned value, unsigned maxval) {
  return (value * 255u + maxval / 2) / maxval;
}

// Red, green, blue triples to opaque packed pixels, from `in` to `out`, where `in` may be the
// last three quarters of `out`'s own memory: each step reads its bytes before it writes, and
// writes only below what later steps read.
void widenRgbScalar(const unsigned char* in, uint32_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i, in += 3) {
    out[i] = 0xFF000000u | uint32_t{in[0]} << 16 | uint32_t{in[1]} << 8 | in[2];
  }
}

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
// Four pixels a step: one byte shuffle puts each triple in its pixel's place (blue lowest), and
// alpha is set. A step loads 16 bytes and uses 12, and stores 16 bytes at 4i while later steps
// read from 3i + 12 of the input onwards; with the input at `count` pixels' bytes into the output
// (as the in-place reader lays it), stores stay below unread input while i + 8 <= count, and the
// last pixels go through the scalar loop.
__attribute__((target("ssse3"))) void widenRgbSsse3(const unsigned char* in, uint32_t* out,
                                                    size_t count) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  size_t i = 0;
  for (; i + 8 <= count; i += 4) {
    const __m128i triples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * i));
    const __m128i pixels = _mm_or_si128(_mm_shuffle_epi8(triples, order), alpha);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), pixels);
  }
  widenRgbScalar(in + 3 * i, out + i, count - i);
}
#endif

void widenRgb(const unsigned char* in, uint32_t* out, size_t count) {
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
  static const bool ssse3 = __builtin_cpu_supports("ssse3") != 0;
  if (ssse3) {
    widenRgbSsse3(in, out, count);
    return;
  }
#endif
  widenRgbScalar(in, out, count);
}

DrawingImageFile::Pixels decodePpm(const std::string& bytes, const std::string& name) {
  const bool binary = bytes[1] == '6';
  PpmHeader header(bytes, name);
  const unsigned long long width = header.number("width");
  const unsigned long long height = header.number("height");
  const unsigned long long maxval = header.number("maximum value");
  checkDimensions(name, width, height);
  if (maxval < 1 || maxval > 65535) fail(name, "the maximum value is not between 1 and 65535");
  const size_t count = static_cast<size_t>(width * height);
  const size_t start = binary ? header.rasterStart() : header.position();
  const size_t sampleBytes = maxval < 256 ? 1 : 2;
  // The file must hold the whole raster before a frame of that size is allocated: 3 samples a
  // pixel in P6, and in P3 at least a separator and a digit a sample.
  const size_t available = bytes.size() - start;
  if ((binary && available / 3 / sampleBytes < count) || (!binary && available / 6 < count)) {
    fail(name, "the file ends before the raster does");
  }

  DrawingImageFile::Pixels image{static_cast<size_t>(width), static_cast<size_t>(height),
                                 std::vector<uint32_t>(count)};
  const unsigned max = static_cast<unsigned>(maxval);
  uint32_t* out = image.pixels.data();
  if (binary && max == 255) {
    widenRgb(reinterpret_cast<const unsigned char*>(bytes.data()) + start, out, count);
    return image;
  }
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data()) + start;
  for (size_t i = 0; i < count; ++i) {
    uint32_t pixel = 0xFF000000u;
    for (int shift = 16; shift >= 0; shift -= 8) {
      unsigned value = 0;
      if (binary) {
        value = sampleBytes == 1 ? in[0] : (unsigned{in[0]} << 8 | in[1]);
        in += sampleBytes;
      } else {
        value = static_cast<unsigned>(header.number("sample"));
      }
      if (value > max) fail(name, "a sample is above the maximum value");
      pixel |= scaleSample(value, max) << shift;
    }
    out[i] = pixel;
  }
  return image;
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
    if (bytes.size() - at < 12) fail(name, "the file ends before its end chunk (IEND)");
    const uint32_t length = bigEndian(bytes, at);
    if (length > 0x7FFFFFFFu || bytes.size() - at - 12 < length) {
      fail(name, "the file ends inside a chunk");
    }
    const auto* chunk = reinterpret_cast<const unsigned char*>(bytes.data()) + at + 4;
    const uint32_t stored = bigEndian(bytes, at + 8 + length);
    if (static_cast<uint32_t>(libdeflate_crc32(0, chunk, length + 4)) != stored) {
      fail(name, "the checksum of chunk " + bytes.substr(at + 4, 4) + " is wrong");
    }
    if (bytes.compare(at + 4, 4, "IEND") == 0) return;
    at += 12 + length;
  }
}

DrawingImageFile::Pixels decodePng(const std::string& bytes, const std::string& name) {
  SpngContext context(spng_ctx_new(0));
  if (!context) fail(name, "out of memory");
  spng_set_crc_action(context.get(), SPNG_CRC_ERROR, SPNG_CRC_ERROR);
  // Ancillary chunks are bounded too (text, profiles): 64 MiB each, 256 MiB in all.
  spng_set_chunk_limits(context.get(), 64u << 20, 256u << 20);
  spng_set_png_buffer(context.get(), bytes.data(), bytes.size());
  spng_ihdr ihdr{};
  if (const int error = spng_get_ihdr(context.get(), &ihdr)) fail(name, spng_strerror(error));
  checkDimensions(name, ihdr.width, ihdr.height);
  const unsigned long long count = 1ull * ihdr.width * ihdr.height;
  if (count * 4 > kMaxInflation * bytes.size() + 4096) {
    fail(name, "the file is too small for the raster its header announces");
  }
  checkPngChunks(bytes, name);
  DrawingImageFile::Pixels image{ihdr.width, ihdr.height,
                                 std::vector<uint32_t>(static_cast<size_t>(count))};
  // Decoded as red, green, blue, alpha bytes straight into the frame's memory, then turned into
  // packed pixels in place.
  if (const int error = spng_decode_image(context.get(), image.pixels.data(), count * 4,
                                          SPNG_FMT_RGBA8, SPNG_DECODE_TRNS)) {
    fail(name, spng_strerror(error));
  }
  for (uint32_t& pixel : image.pixels) {
    unsigned char rgba[4];
    std::memcpy(rgba, &pixel, 4);
    pixel = uint32_t{rgba[3]} << 24 | uint32_t{rgba[0]} << 16 | uint32_t{rgba[1]} << 8 | rgba[2];
  }
  return image;
}

DrawingImageFile::Pixels decodeBmp(const std::string& bytes, const std::string& name) {
  return DrawingBmpFile::decode(bytes, name);
}

std::unique_ptr<std::FILE, FileCloser> openForReading(const std::string& filename) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(filename.c_str(), "rb"));
  if (!file) fail(filename, std::strerror(errno));
  return file;
}

// The most read from a file whose size is not known in advance (a pipe, a device): an endless
// stream such as /dev/zero is refused once it passes this, instead of filling the memory.
constexpr size_t kMaxStreamBytes = size_t{256} << 20;

// `bytes` (what was read of the file already) followed by the rest of the file. A regular
// file's size is known, so it goes in one read; anything else (a pipe) in pieces, up to
// kMaxStreamBytes. A directory, or a file that cannot be read, is refused.
std::string readRest(std::FILE* file, const std::string& name, std::string bytes) {
  struct stat info {};
  const bool known = fstat(fileno(file), &info) == 0;
  if (known && S_ISDIR(info.st_mode)) fail(name, "is a directory");
  const bool regular = known && S_ISREG(info.st_mode);
  if (regular && static_cast<unsigned long long>(info.st_size) > bytes.size()) {
    const size_t have = bytes.size();
    bytes.resize(static_cast<size_t>(info.st_size));
    bytes.resize(have + std::fread(bytes.data() + have, 1, bytes.size() - have, file));
  }
  std::array<char, 65536> chunk;
  size_t got = 0;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) {
    bytes.append(chunk.data(), got);
    if (!regular && bytes.size() > kMaxStreamBytes) {
      fail(name, "not a regular file, and longer than 256 MiB");
    }
  }
  if (std::ferror(file)) fail(name, "could not be read");
  return bytes;
}

std::string readWholeFile(const std::string& filename) {
  return readRest(openForReading(filename).get(), filename, std::string());
}

// The common case of a binary PPM at 8 bits a sample, read straight from the file: the raster
// goes into the frame's own memory and is widened there to packed pixels, with no copy of the
// file in between. False (nothing read) when the file is of another kind; the general reader
// takes it then.
// `head` receives the first block of the file, which the caller reads on from when this returns
// false.
bool readBinaryPpmDirect(std::FILE* file, const std::string& name, DrawingImageFile::Pixels& image,
                         std::string& head) {
  head.resize(4096);
  head.resize(std::fread(head.data(), 1, head.size(), file));
  if (head.size() < 2 || head[0] != 'P' || head[1] != '6') return false;
  unsigned long long width = 0, height = 0, maxval = 0;
  size_t start = 0;
  try {
    PpmHeader header(head, name);
    width = header.number("width");
    height = header.number("height");
    maxval = header.number("maximum value");
    start = header.rasterStart();
  } catch (const DrawingImageError&) {
    return false;  // a header longer than the first block, or a bad one: the general reader
  }
  if (maxval != 255) return false;
  checkDimensions(name, width, height);
  const size_t count = static_cast<size_t>(width * height);
  struct stat info {};
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (static_cast<unsigned long long>(info.st_size) < start + 3ull * count) {
    fail(name, "the file ends before the raster does");
  }
  image.width = static_cast<size_t>(width);
  image.height = static_cast<size_t>(height);
  image.pixels.resize(count);
  // Red, green, blue bytes land in the last three quarters of the frame's memory; widening them
  // from the front never overwrites a byte not yet read.
  auto* bytes = reinterpret_cast<unsigned char*>(image.pixels.data());
  unsigned char* raster = bytes + count;
  const size_t inHead = std::min(head.size() - start, 3 * count);
  std::copy_n(head.begin() + static_cast<std::ptrdiff_t>(start), inHead, raster);
  if (std::fread(raster + inHead, 1, 3 * count - inHead, file) != 3 * count - inHead) {
    fail(name, "the file ends before the raster does");
  }
  widenRgb(raster, image.pixels.data(), count);
  return true;
}

// Runs a reader; running out of memory becomes the reader's own error, naming the file.
template <typename Read>
DrawingImageFile::Pixels guarded(const std::string& name, Read read) {
  try {
    return read();
  } catch (const std::bad_alloc&) {
    fail(name, "not enough memory to read the image");
  }
}

}  // namespace

bool DrawingImageFile::savePPM(const View& frame, const std::string& filename) {
  if (!isSavable(frame)) return false;
  std::ofstream out(filename, std::ios::out | std::ios::binary);
  if (!out) return false;
  out << "P6\n"
      << frame.width << " " << frame.height << "\n"
      << "255\n";
  // Pixels are converted to red, green, blue triples through a bounded staging buffer, so the
  // raster goes out in large writes without an image-sized copy of the frame.
  constexpr size_t kPixelsPerChunk = 64 * 1024 / 3;
  std::array<char, kPixelsPerChunk * 3> staging;
  for (size_t start = 0; start < frame.count && out; start += kPixelsPerChunk) {
    const size_t n = std::min(frame.count - start, kPixelsPerChunk);
    toRgb(frame.pixels + start, n, reinterpret_cast<unsigned char*>(staging.data()));
    out.write(staging.data(), static_cast<std::streamsize>(n * 3));
  }
  out.close();
  return !out.fail();
}

bool DrawingImageFile::saveBMP(const View& frame, const std::string& filename) {
  if (!isSavable(frame)) return false;
  // The surface is laid over the frame's own memory (SDL only reads it here); it is made before
  // the file is opened, so a surface failure leaves any existing file untouched.
  const int w = static_cast<int>(frame.width);
  const int h = static_cast<int>(frame.height);
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceFrom(const_cast<uint32_t*>(frame.pixels), w, h, 32, w * 4, 0x00FF0000,
                               0x0000FF00, 0x000000FF, 0xFF000000);
  if (surface == nullptr) return false;
  SDL_RWops* stream = SDL_RWFromFile(filename.c_str(), "wb");
  bool saved = false;
  if (stream != nullptr) {
    // The 1 hands the stream to SDL, which closes it also after an error.
    saved = SDL_SaveBMP_RW(surface, stream, 1) == 0;
  }
  SDL_FreeSurface(surface);
  return saved;
}

bool DrawingImageFile::savePNG(const View& frame, const std::string& filename) {
  if (!isSavable(frame)) return false;
  const std::vector<unsigned char> png =
      DrawingPngEncoder::encode(frame.pixels, frame.width, frame.height);
  if (png.empty()) return false;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(filename.c_str(), "wb"));
  if (!file) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), file.get()) == png.size();
  return std::fclose(file.release()) == 0 && written;
}

DrawingImageFile::Pixels DrawingImageFile::decode(const std::string& bytes,
                                                  const std::string& name) {
  return guarded(name, [&]() -> Pixels {
    if (bytes.size() >= 2 && bytes[0] == 'P' && (bytes[1] == '6' || bytes[1] == '3')) {
      return decodePpm(bytes, name);
    }
    if (bytes.size() >= 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
      return decodePng(bytes, name);
    }
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return decodeBmp(bytes, name);
    if (DrawingJpegFile::looksLikeJpeg(bytes)) return DrawingJpegFile::decode(bytes, name);
    // TGA has no signature: it is tried last, when its header is plausible.
    if (DrawingTgaFile::looksLikeTga(bytes)) return DrawingTgaFile::decode(bytes, name);
    fail(name, "not a PPM (P6 or P3), PNG, BMP, JPEG or TGA file");
  });
}

DrawingImageFile::Pixels DrawingImageFile::read(const std::string& filename) {
  return guarded(filename, [&]() -> Pixels {
    const auto file = openForReading(filename);
    Pixels image;
    std::string head;
    if (readBinaryPpmDirect(file.get(), filename, image, head)) return image;
    return decode(readRest(file.get(), filename, std::move(head)), filename);
  });
}

DrawingImageFile::Pixels DrawingImageFile::readPPM(const std::string& filename) {
  return guarded(filename, [&]() -> Pixels {
    const auto file = openForReading(filename);
    Pixels image;
    std::string head;
    if (readBinaryPpmDirect(file.get(), filename, image, head)) return image;
    const std::string bytes = readRest(file.get(), filename, std::move(head));
    if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '6' && bytes[1] != '3')) {
      fail(filename, "not a PPM file (P6 or P3)");
    }
    return decodePpm(bytes, filename);
  });
}

DrawingImageFile::Pixels DrawingImageFile::readPNG(const std::string& filename) {
  return guarded(filename, [&]() -> Pixels {
    const std::string bytes = readWholeFile(filename);
    if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
      fail(filename, "not a PNG file");
    }
    return decodePng(bytes, filename);
  });
}

DrawingImageFile::Pixels DrawingImageFile::readBMP(const std::string& filename) {
  return guarded(filename, [&]() -> Pixels {
    const std::string bytes = readWholeFile(filename);
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') fail(filename, "not a BMP file");
    return decodeBmp(bytes, filename);
  });
}
