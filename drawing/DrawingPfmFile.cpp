/*
 * Converts between rows of floats in memory, top row first, and the bytes of a PFM file, bottom
 * row first. save writes a fixed little-endian colour form, while decode parses a header that may
 * announce one or three channels and either byte order. The header is read token by token through
 * a shared position, so the calls must follow the order of the fields. Problems in decode go
 * through fail, which throws, while save answers with false.
 */
#include "DrawingPfmFile.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "DrawingFilePath.h"
#include "DrawingImageError.h"
#include "DrawingImageFile.h"

namespace {

[[noreturn]] void fail(const std::string& name, const std::string& reason) {
  throw DrawingImageError(name, reason);
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The next whitespace-separated header token from `at`, which moves past it.
std::string token(const std::string& bytes, size_t& at, const std::string& name) {
  while (at < bytes.size() && isSpace(bytes[at])) ++at;
  const size_t start = at;
  while (at < bytes.size() && !isSpace(bytes[at]) && at - start < 64) ++at;
  // A token must be followed by at least one more byte, so decode can step over the whitespace
  // after the last one without passing the end.
  if (at == start || at >= bytes.size()) fail(name, "truncated header");
  return bytes.substr(start, at - start);
}

// Accepts digits only, so a sign, which strtoull would take, is refused. Twelve digits at most
// keep the conversion within 64 bits.
unsigned long long dimension(const std::string& text, const std::string& name) {
  if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != text.npos) {
    fail(name, "bad size in header: \"" + text + "\"");
  }
  return std::strtoull(text.c_str(), nullptr, 10);
}

bool littleEndianHost() {
  const uint16_t one = 1;
  unsigned char first = 0;
  std::memcpy(&first, &one, 1);
  return first == 1;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool DrawingPfmFile::looksLikePfm(const std::string& bytes) {
  return bytes.size() >= 3 && bytes[0] == 'P' && (bytes[1] == 'F' || bytes[1] == 'f') &&
         isSpace(bytes[2]);
}

bool DrawingPfmFile::save(const float* rgb, size_t width, size_t height,
                          const std::string& filename) {
  // Dividing the limit by height avoids computing width * height, which could wrap around and pass
  // the test.
  if (width == 0 || height == 0 || width > DrawingImageFile::kMaxPixels / height) return false;
  std::unique_ptr<std::FILE, FileCloser> file(DrawingFilePath::open(filename, "wb"));
  if (!file) return false;
  const std::string header =
      "PF\n" + std::to_string(width) + " " + std::to_string(height) + "\n-1.0\n";
  bool written = std::fwrite(header.data(), 1, header.size(), file.get()) == header.size();
  const bool swap = !littleEndianHost();
  std::vector<unsigned char> row(width * 12);
  // Runs from height - 1 down to 0 and stops at the first failed write.
  for (size_t y = height; written && y-- > 0;) {
    std::memcpy(row.data(), rgb + y * width * 3, row.size());
    if (swap) {
      for (size_t i = 0; i < row.size(); i += 4) {
        std::swap(row[i], row[i + 3]);
        std::swap(row[i + 1], row[i + 2]);
      }
    }
    written = std::fwrite(row.data(), 1, row.size(), file.get()) == row.size();
  }
  // release keeps the deleter from closing the file a second time. fclose stands first so that it
  // runs even after a failed write, and its own result counts because buffered bytes may reach the
  // disk only then.
  return std::fclose(file.release()) == 0 && written;
}

std::vector<float> DrawingPfmFile::decode(const std::string& bytes, const std::string& name,
                                          size_t& width, size_t& height) {
  if (!looksLikePfm(bytes)) fail(name, "not a PFM file");
  const size_t channels = bytes[1] == 'F' ? 3 : 1;
  size_t at = 2;
  const unsigned long long w = dimension(token(bytes, at, name), name);
  const unsigned long long h = dimension(token(bytes, at, name), name);
  const std::string scaleText = token(bytes, at, name);
  char* end = nullptr;
  const double scale = std::strtod(scaleText.c_str(), &end);
  if (*end != '\0' || !std::isfinite(scale) || scale == 0) {
    fail(name, "bad scale in header: \"" + scaleText + "\"");
  }
  ++at;  // the single whitespace character that ends the header
  // The check comes before the product, since two 12-digit sizes multiplied would overflow 64
  // bits.
  DrawingImageFile::checkSize(name, w, h);
  const size_t count = static_cast<size_t>(w * h);
  // Dividing the bytes left avoids overflow in the size needed. A 2 × 2 colour raster needs 48
  // bytes: with 47, 47 / 4 / 3 is 3, less than 4 pixels, so it is refused. Extra bytes at the end
  // are accepted.
  if ((bytes.size() - at) / 4 / channels < count) fail(name, "truncated raster");

  width = static_cast<size_t>(w);
  height = static_cast<size_t>(h);
  std::vector<float> rgb(count * 3);
  // A negative scale means little-endian data, so bytes are swapped only when file and host
  // differ.
  const bool swap = (scale < 0) != littleEndianHost();
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
  for (size_t row = 0; row < height; ++row) {
    // Stored from the bottom row up.
    const unsigned char* in = data + (height - 1 - row) * width * channels * 4;
    float* out = rgb.data() + row * width * 3;
    for (size_t i = 0; i < width * channels; ++i, in += 4) {
      unsigned char word[4] = {in[0], in[1], in[2], in[3]};
      if (swap) {
        std::swap(word[0], word[3]);
        std::swap(word[1], word[2]);
      }
      float value;
      // Copied rather than cast, because the raster can start at an address not aligned for a
      // float.
      std::memcpy(&value, word, 4);
      if (channels == 3) {
        out[i] = value;
      } else {
        out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = value;
      }
    }
  }
  return rgb;
}
