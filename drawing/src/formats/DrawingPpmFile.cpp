// Reading every Netpbm format, and writing binary PPM.

#include "DrawingPpmFile.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "Colour.h"
#include "DrawingByteSink.h"
#include "DrawingImageError.h"
#include "DrawingImageSize.h"

namespace {

void checkDimensions(const std::string& name, unsigned long long width, unsigned long long height) {
  DrawingImageSize::check(name, width, height);
}

// Netpbm header fields: decimal numbers separated by whitespace, with comments (from "#" to the
// end of the line) allowed between them.
class PpmHeader {
 public:
  PpmHeader(const std::string& bytes, const std::string& name) : bytes_(bytes), name_(name) {}

  unsigned long long field(const char* what) {
    skipSpaceAndComments();
    if (at_ >= bytes_.size())
      DrawingImageError::reject(name_, std::string("the header ends before the ") + what);
    if (bytes_[at_] < '0' || bytes_[at_] > '9') {
      DrawingImageError::reject(name_, std::string("the ") + what + " is not a number");
    }
    unsigned long long value = 0;
    while (at_ < bytes_.size() && bytes_[at_] >= '0' && bytes_[at_] <= '9') {
      value = value * 10 + static_cast<unsigned long long>(bytes_[at_] - '0');
      if (value > 0xFFFFFFFFull)
        DrawingImageError::reject(name_, std::string("the ") + what + " is too large");
      ++at_;
    }
    return value;
  }
  // After the last header field: exactly one whitespace character, then the raster.
  size_t rasterStart() {
    if (at_ >= bytes_.size() || !isSpace(bytes_[at_])) {
      DrawingImageError::reject(name_, "no whitespace after the header");
    }
    return at_ + 1;
  }
  size_t position() const { return at_; }
  // One sample of plain PBM: a single 0 or 1, with or without whitespace around it.
  unsigned digit() {
    skipSpaceAndComments();
    if (at_ >= bytes_.size())
      DrawingImageError::reject(name_, "the file ends before the raster does");
    const char c = bytes_[at_++];
    if (c != '0' && c != '1') DrawingImageError::reject(name_, "a bitmap sample is not 0 or 1");
    return static_cast<unsigned>(c - '0');
  }
  // The next run of characters other than whitespace (empty at the end of the bytes).
  std::string word() {
    const size_t from = at_;
    while (at_ < bytes_.size() && !isSpace(bytes_[at_])) ++at_;
    return bytes_.substr(from, at_ - from);
  }
  // Skips to just past the end of the current line, and returns that position.
  size_t lineEnd() {
    while (at_ < bytes_.size() && bytes_[at_] != '\n') ++at_;
    return at_ < bytes_.size() ? ++at_ : at_;
  }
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

// A packed pixel from samples already widened to 8 bits.
inline uint32_t packed(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha = 255) {
  return alpha << 24 | red << 16 | green << 8 | blue;
}

// The samples of one raster, `channels` a pixel, read in file order: binary (one or two bytes a
// sample, most significant first) or plain (decimal numbers, or single 0/1 digits in plain PBM),
// each checked against the maximum value and widened to 8 bits.
class SampleReader {
 public:
  SampleReader(const std::string& bytes, size_t start, PpmHeader& header, unsigned maxval,
               bool binary, bool bits, const std::string& name)
      : in_(reinterpret_cast<const unsigned char*>(bytes.data()) + start),
        header_(header),
        max_(maxval),
        binary_(binary),
        bits_(bits),
        wide_(maxval > 255),
        name_(name) {}
  uint32_t next() {
    unsigned value = 0;
    if (binary_) {
      value = wide_ ? (unsigned{in_[0]} << 8 | in_[1]) : in_[0];
      in_ += wide_ ? 2 : 1;
    } else if (bits_) {
      value = header_.digit();
    } else {
      value = static_cast<unsigned>(header_.field("sample"));
    }
    if (value > max_) DrawingImageError::reject(name_, "a sample is above the maximum value");
    return max_ == 255 ? value : Colour::toEightBits(value, max_);
  }

 private:
  const unsigned char* in_;
  PpmHeader& header_;
  unsigned max_;
  bool binary_, bits_, wide_;
  const std::string& name_;
};

// Rejects a raster the file cannot hold, before a frame of its size is made: binary rasters
// whole; plain ones at least a character a sample (a separator and a digit, except in plain PBM).
void checkRasterFits(const std::string& name, size_t available, unsigned long long needed) {
  if (available < needed) DrawingImageError::reject(name, "the file ends before the raster does");
}

// PAM (P7): header lines of a name and a value up to ENDHDR; depth 1 to 4 (grey, grey and alpha,
// red green blue, and alpha), whatever the tuple type says.
DrawingImagePixels decodePam(const std::string& bytes, const std::string& name) {
  PpmHeader header(bytes, name);
  unsigned long long width = 0, height = 0, depth = 0, maxval = 0;
  bool seen[4] = {false, false, false, false};
  size_t start = 0;
  static const char* const kFields[] = {"WIDTH", "HEIGHT", "DEPTH", "MAXVAL"};
  unsigned long long* const values[] = {&width, &height, &depth, &maxval};
  for (;;) {
    header.skipSpaceAndComments();
    const std::string word = header.word();
    if (word.empty()) DrawingImageError::reject(name, "the PAM header has no ENDHDR");
    if (word == "ENDHDR") {
      start = header.lineEnd();
      break;
    }
    bool known = false;
    for (size_t i = 0; i < 4; ++i) {
      if (word != kFields[i]) continue;
      *values[i] = header.field(kFields[i]);
      seen[i] = known = true;
    }
    if (!known) header.lineEnd();  // TUPLTYPE and anything else: its line is skipped
  }
  for (size_t i = 0; i < 4; ++i) {
    if (!seen[i])
      DrawingImageError::reject(name, std::string("the PAM header has no ") + kFields[i]);
  }
  DrawingImageSize::check(name, width, height);
  if (maxval < 1 || maxval > 65535)
    DrawingImageError::reject(name, "the maximum value is not between 1 and 65535");
  if (depth < 1 || depth > 4) {
    DrawingImageError::reject(name, "PAM of depth " + std::to_string(depth) + " is not read",
                              DrawingError::Code::unsupported);
  }
  const size_t count = static_cast<size_t>(width * height);
  const unsigned long long sampleBytes = maxval > 255 ? 2 : 1;
  checkRasterFits(name, bytes.size() - std::min(start, bytes.size()), count * depth * sampleBytes);
  DrawingImagePixels image{static_cast<size_t>(width), static_cast<size_t>(height),
                           std::vector<uint32_t>(count)};
  SampleReader samples(bytes, start, header, static_cast<unsigned>(maxval), true, false, name);
  for (uint32_t& pixel : image.pixels) {
    if (depth <= 2) {
      const uint32_t grey = samples.next();
      pixel = packed(grey, grey, grey, depth == 2 ? samples.next() : 255);
    } else {
      const uint32_t red = samples.next(), green = samples.next(), blue = samples.next();
      pixel = packed(red, green, blue, depth == 4 ? samples.next() : 255);
    }
  }
  return image;
}

// PBM (P1, P4), PGM (P2, P5) and PPM (P3, P6).
DrawingImagePixels decodeAny(const std::string& bytes, const std::string& name) {
  const char kind = bytes[1];
  if (kind == '7') return decodePam(bytes, name);
  const bool binary = kind >= '4', bitmap = kind == '1' || kind == '4';
  const unsigned long long channels = kind == '3' || kind == '6' ? 3 : 1;
  PpmHeader header(bytes, name);
  const unsigned long long width = header.field("width");
  const unsigned long long height = header.field("height");
  const unsigned long long maxval = bitmap ? 1 : header.field("maximum value");
  checkDimensions(name, width, height);
  if (maxval < 1 || maxval > 65535)
    DrawingImageError::reject(name, "the maximum value is not between 1 and 65535");
  const size_t count = static_cast<size_t>(width * height);
  const size_t start = binary ? header.rasterStart() : header.position();
  const size_t available = bytes.size() - start;
  const unsigned long long samples = count * channels;
  if (kind == '4') {
    checkRasterFits(name, available, (width + 7) / 8 * height);
  } else if (binary) {
    checkRasterFits(name, available, samples * (maxval > 255 ? 2 : 1));
  } else {
    checkRasterFits(name, available, samples * (bitmap ? 1 : 2));
  }

  DrawingImagePixels image{static_cast<size_t>(width), static_cast<size_t>(height),
                           std::vector<uint32_t>(count)};
  uint32_t* out = image.pixels.data();
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data()) + start;
  if (kind == '6' && maxval == 255) {
    widenRgb(in, out, count);
    return image;
  }
  if (kind ==
      '4') {  // rows of bits, first pixel in the top bit, each row padded to a byte; 1 is black
    const size_t rowBytes = static_cast<size_t>((width + 7) / 8);
    for (size_t y = 0; y < height; ++y, in += rowBytes) {
      for (size_t x = 0; x < width; ++x) {
        *out++ = (in[x / 8] >> (7 - x % 8) & 1) != 0 ? 0xFF000000u : 0xFFFFFFFFu;
      }
    }
    return image;
  }
  SampleReader reader(bytes, start, header, static_cast<unsigned>(maxval), binary, bitmap, name);
  for (size_t i = 0; i < count; ++i) {
    if (bitmap) {
      out[i] = reader.next() != 0 ? 0xFF000000u : 0xFFFFFFFFu;  // in PBM, 1 is black
    } else if (channels == 1) {
      const uint32_t grey = reader.next();
      out[i] = packed(grey, grey, grey);
    } else {
      const uint32_t red = reader.next(), green = reader.next();
      out[i] = packed(red, green, reader.next());
    }
  }
  return image;
}

}  // namespace

bool DrawingPpmFile::save(const DrawingPixelReadView& frame, const std::string& filename) {
  if (!DrawingImageSize::savable(frame, filename)) return false;
  DrawingByteSink out = DrawingByteSink::toFile(filename);
  out.write("P6\n" + std::to_string(frame.width) + " " + std::to_string(frame.height) + "\n255\n");
  // Pixels are converted to red, green, blue triples through a bounded staging buffer, so the
  // raster goes out in large writes without an image-sized copy of the frame.
  constexpr size_t kPixelsPerChunk = 64 * 1024 / 3;
  std::array<unsigned char, kPixelsPerChunk * 3> staging;
  // Contiguous rows go as one run.
  const bool contiguous = frame.stride == frame.width;
  const size_t runs = contiguous ? 1 : frame.height;
  const size_t runLength = contiguous ? frame.width * frame.height : frame.width;
  for (size_t y = 0; y < runs && out.ok(); ++y) {
    for (size_t start = 0; start < runLength && out.ok(); start += kPixelsPerChunk) {
      const size_t n = std::min(runLength - start, kPixelsPerChunk);
      Colour::toRgbBytes(frame.row(y) + start, n, staging.data());
      out.write(staging.data(), n * 3);
    }
  }
  return out.close();
}

bool DrawingPpmFile::looksLikeNetpbm(const std::string& bytes) {
  return bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7';
}

DrawingImagePixels DrawingPpmFile::decode(const std::string& bytes, const std::string& name) {
  return decodeAny(bytes, name);
}

// The common case of a binary PPM at 8 bits a sample, read straight from the file: the raster
// goes into the frame's own memory and is widened there to packed pixels, with no copy of the
// file in between. False (nothing read) when the file is of another kind; the general reader
// takes it then.
// `head` receives the first block of the file, which the caller reads on from when this returns
// false.
bool DrawingPpmFile::readDirect(DrawingFileBytes& source, DrawingImagePixels& image,
                                std::string& head) {
  std::FILE* file = source.file();
  const std::string& name = source.name();
  head.resize(4096);
  head.resize(std::fread(head.data(), 1, head.size(), file));
  if (head.size() < 2 || head[0] != 'P' || head[1] != '6') return false;
  unsigned long long width = 0, height = 0, maxval = 0;
  size_t start = 0;
  try {
    PpmHeader header(head, name);
    width = header.field("width");
    height = header.field("height");
    maxval = header.field("maximum value");
    start = header.rasterStart();
  } catch (const DrawingImageError&) {
    return false;  // a header longer than the first block, or a bad one: the general reader
  }
  if (maxval != 255) return false;
  checkDimensions(name, width, height);
  const size_t count = static_cast<size_t>(width * height);
  const std::optional<size_t> size = source.regularSize();
  if (!size) return false;
  if (static_cast<unsigned long long>(*size) < start + 3ull * count) {
    DrawingImageError::reject(name, "the file ends before the raster does");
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
    DrawingImageError::reject(name, "the file ends before the raster does");
  }
  widenRgb(raster, image.pixels.data(), count);
  return true;
}
