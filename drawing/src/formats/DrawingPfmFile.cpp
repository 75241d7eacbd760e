// Reading and writing portable float maps (PFM).

#include "DrawingPfmFile.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DrawingByteSink.h"
#include "DrawingImageError.h"
#include "DrawingImageSize.h"

namespace {

// Saving writes a text header and then the pixel rows straight from memory through a byte sink.
// Decoding takes the header apart one token at a time, with a single offset that each read moves
// on: width, height, scale, then the raster. Each header or length check comes before the pixel
// buffer is allocated, and a failed one goes to DrawingImageError::reject.
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The next whitespace-separated header token from `at`, which moves past it.
std::string token(const std::string& bytes, size_t& at, const std::string& name) {
  while (at < bytes.size() && isSpace(bytes[at])) ++at;
  const size_t start = at;
  while (at < bytes.size() && !isSpace(bytes[at]) && at - start < 64) ++at;
  // A token that runs to the last byte is refused too, so on return `at` still indexes a byte,
  // which decode relies on when it steps over the header's end.
  if (at == start || at >= bytes.size()) DrawingImageError::reject(name, "truncated header");
  return bytes.substr(start, at - start);
}

unsigned long long dimension(const std::string& text, const std::string& name) {
  // Digits only, because strtoull would take a sign and wrap "-1" to a huge value; 12 digits
  // always fit in 64 bits.
  if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != text.npos) {
    DrawingImageError::reject(name, "bad size in header: \"" + text + "\"");
  }
  return std::strtoull(text.c_str(), nullptr, 10);
}

static_assert(sizeof(DrawingLinearRgb) == 12, "a pixel of light is three floats");
// Rows are written as they are in memory, with the scale that says little-endian: every machine
// the library is built for is little-endian.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "PFM rows are written little-endian; a big-endian machine would swap each value's bytes"
#endif

}  // namespace

bool DrawingPfmFile::looksLikePfm(const std::string& bytes) {
  return bytes.size() >= 3 && bytes[0] == 'P' && (bytes[1] == 'F' || bytes[1] == 'f') &&
         isSpace(bytes[2]);
}

bool DrawingPfmFile::save(const DrawingLightView& light, const std::string& filename) {
  if (!DrawingImageSize::savable(light, filename)) return false;
  return DrawingByteSink::guard(filename, [&] {
    DrawingByteSink file = DrawingByteSink::toFile(filename);
    file.write("PF\n" + std::to_string(light.width) + " " + std::to_string(light.height) +
               "\n-1.0\n");
    // The test comes before the decrement, so the unsigned `y` ends cleanly: height 3 writes rows
    // 2, 1, 0.
    for (size_t y = light.height; file.ok() && y-- > 0;) file.write(light.row(y), light.width * 12);
    return file.close();
  });
}

DrawingLightPixels DrawingPfmFile::decode(const std::string& bytes, const std::string& name) {
  if (!looksLikePfm(bytes)) DrawingImageError::reject(name, "not a PFM file");
  const size_t channels = bytes[1] == 'F' ? 3 : 1;
  size_t at = 2;
  const unsigned long long w = dimension(token(bytes, at, name), name);
  const unsigned long long h = dimension(token(bytes, at, name), name);
  const std::string scaleText = token(bytes, at, name);
  char* end = nullptr;
  const double scale = std::strtod(scaleText.c_str(), &end);
  // `end` short of the terminator means trailing junk, as in "1.0x".
  if (*end != '\0' || !std::isfinite(scale) || scale == 0) {
    DrawingImageError::reject(name, "bad scale in header: \"" + scaleText + "\"");
  }
  ++at;  // the single whitespace character that ends the header
  DrawingImageSize::check(name, w, h);
  const size_t count = static_cast<size_t>(w * h);
  // Dividing the bytes left avoids overflowing a product: a 2 x 2 colour image needs 48 bytes, and
  // 47 give 47 / 4 / 3 = 3, less than 4. Extra bytes at the end are ignored.
  if ((bytes.size() - at) / 4 / channels < count)
    DrawingImageError::reject(name, "truncated raster");

  const size_t width = static_cast<size_t>(w);
  const size_t height = static_cast<size_t>(h);
  DrawingLightPixels light{width, height, std::vector<DrawingLinearRgb>(count)};
  // Only the sign of the scale is used; its size does not change the values.
  const bool swap = scale > 0;  // a big-endian file
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
  for (size_t row = 0; row < height; ++row) {
    // Stored from the bottom row up.
    const unsigned char* in = data + (height - 1 - row) * width * channels * 4;
    DrawingLinearRgb* out = light.pixels.data() + row * width;
    // Copied bytewise since the raster may start at any alignment; big-endian 3F 80 00 00 becomes
    // 00 00 80 3F, which is 1.0.
    const auto word = [swap](const unsigned char* at) {
      unsigned char bytes4[4] = {at[0], at[1], at[2], at[3]};
      if (swap) {
        std::swap(bytes4[0], bytes4[3]);
        std::swap(bytes4[1], bytes4[2]);
      }
      float value;
      std::memcpy(&value, bytes4, 4);
      return value;
    };
    for (size_t x = 0; x < width; ++x, in += 4 * channels) {
      if (channels == 3) {
        out[x] = {word(in), word(in + 4), word(in + 8)};
      } else {
        const float grey = word(in);
        out[x] = {grey, grey, grey};
      }
    }
  }
  return light;
}
