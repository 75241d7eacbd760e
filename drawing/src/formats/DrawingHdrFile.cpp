// Reading and writing Radiance HDR (RGBE) files.

#include "DrawingHdrFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "DrawingByteSink.h"
#include "DrawingImageError.h"
#include "DrawingImageSize.h"

namespace {

// Run-length encoded rows are marked by 2, 2 and the width in two bytes; only widths from 8 to
// 32767 can be written so.
bool encodable(size_t width) {
  return width >= 8 && width <= 32767;
}

// One channel of a row (`count` bytes, `stride` apart) in the format's run-length code: a byte
// above 128 is a run of (byte − 128) copies of the next byte; a byte from 1 to 128 is followed
// by that many literal bytes. Runs shorter than four are cheaper as literals.
void encodeChannel(const unsigned char* values, size_t count, std::string& out) {
  size_t i = 0;
  while (i < count) {
    // The next run of at least four, from i.
    size_t runStart = i, runLength = 0;
    while (runStart < count) {
      runLength = 1;
      while (runStart + runLength < count && runLength < 127 &&
             values[runStart + runLength] == values[runStart]) {
        ++runLength;
      }
      if (runLength >= 4) break;
      runStart += runLength;
      runLength = 0;
    }
    while (i < runStart) {  // literals before it
      const size_t literal = std::min<size_t>(128, runStart - i);
      out.push_back(static_cast<char>(literal));
      out.append(reinterpret_cast<const char*>(values + i), literal);
      i += literal;
    }
    if (runLength >= 4) {
      out.push_back(static_cast<char>(128 + runLength));
      out.push_back(static_cast<char>(values[runStart]));
      i += runLength;
    }
  }
}

double headerNumber(const std::string& text, const std::string& name) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || !std::isfinite(value) || value <= 0) {
    DrawingImageError::reject(name, "bad EXPOSURE in header: \"" + text + "\"");
  }
  return value;
}

// Reads one row of `width` RGBE pixels at `at` (moved past it) into `row`, or, with `row` null,
// only checks it: run-length encoded (2, 2, the width, then each channel's runs), or flat, where
// a pixel of 1, 1, 1 is an old-style run repeating the pixel before it E times (E << 8 when
// it follows another run, and so on).
void readRow(const unsigned char* data, size_t size, size_t& at, size_t width, unsigned char* row,
             const std::string& name) {
  const auto reject = [&name](const char* reason) { DrawingImageError::reject(name, reason); };
  if (encodable(width) && size - at >= 4 && data[at] == 2 && data[at + 1] == 2 &&
      (data[at + 2] & 0x80) == 0) {
    if ((size_t{data[at + 2]} << 8 | data[at + 3]) != width) reject("row of the wrong width");
    at += 4;
    for (size_t c = 0; c < 4; ++c) {
      for (size_t x = 0; x < width;) {
        if (at >= size) reject("truncated raster");
        const size_t code = data[at++];
        const size_t count = code > 128 ? code - 128 : code;
        if (count == 0 || count > width - x) reject("run past the end of its row");
        if (code > 128) {
          if (at >= size) reject("truncated raster");
          if (row != nullptr) {
            for (size_t i = 0; i < count; ++i) row[(x + i) * 4 + c] = data[at];
          }
          ++at;
        } else {
          if (size - at < count) reject("truncated raster");
          if (row != nullptr) {
            for (size_t i = 0; i < count; ++i) row[(x + i) * 4 + c] = data[at + i];
          }
          at += count;
        }
        x += count;
      }
    }
    return;
  }
  unsigned shift = 0;
  for (size_t x = 0; x < width;) {
    if (size - at < 4) reject("truncated raster");
    const unsigned char* pixel = data + at;
    at += 4;
    if (pixel[0] == 1 && pixel[1] == 1 && pixel[2] == 1) {
      if (x == 0) reject("an old-style run before the row's first pixel");
      const size_t count = shift < 32 ? size_t{pixel[3]} << shift : width;
      if (count > width - x) reject("run past the end of its row");
      if (row != nullptr) {
        for (size_t i = 0; i < count; ++i) std::copy_n(row + (x - 1) * 4, 4, row + (x + i) * 4);
      }
      x += count;
      shift += 8;
    } else {
      if (row != nullptr) std::copy_n(pixel, 4, row + x * 4);
      ++x;
      shift = 0;
    }
  }
}

}  // namespace

void DrawingHdrFile::toRgbe(const float* rgb, unsigned char* rgbe) {
  float clean[3];
  for (int c = 0; c < 3; ++c) clean[c] = rgb[c] > 0 ? std::min(rgb[c], 1e38f) : 0.0f;
  const float largest = std::max({clean[0], clean[1], clean[2]});
  if (largest < 1e-32f) {
    rgbe[0] = rgbe[1] = rgbe[2] = rgbe[3] = 0;
    return;
  }
  int exponent = 0;
  std::frexp(largest, &exponent);  // largest = m × 2^exponent, m in [0.5, 1)
  const float scale = std::ldexp(1.0f, 8 - exponent);
  for (int c = 0; c < 3; ++c) rgbe[c] = static_cast<unsigned char>(clean[c] * scale);
  rgbe[3] = static_cast<unsigned char>(exponent + 128);
}

void DrawingHdrFile::fromRgbe(const unsigned char* rgbe, float* rgb) {
  if (rgbe[3] == 0) {
    rgb[0] = rgb[1] = rgb[2] = 0;
    return;
  }
  const float scale = std::ldexp(1.0f, static_cast<int>(rgbe[3]) - 136);
  for (int c = 0; c < 3; ++c) rgb[c] = static_cast<float>(rgbe[c]) * scale;
}

bool DrawingHdrFile::looksLikeHdr(const std::string& bytes) {
  return bytes.size() >= 2 && bytes[0] == '#' && bytes[1] == '?';
}

bool DrawingHdrFile::save(const DrawingLightView& light, const std::string& filename) {
  if (!DrawingImageSize::savable(light, filename)) return false;
  return DrawingByteSink::guard(filename, [&] { return saveOrThrow(light, filename); });
}

bool DrawingHdrFile::saveOrThrow(const DrawingLightView& light, const std::string& filename) {
  const size_t width = light.width;
  const size_t height = light.height;
  DrawingByteSink file = DrawingByteSink::toFile(filename);
  if (!file.ok()) return false;
  std::string out = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(height) + " +X " +
                    std::to_string(width) + "\n";
  std::vector<unsigned char> row(width * 4), channel(width);
  for (size_t y = 0; y < height && file.ok(); ++y) {
    for (size_t x = 0; x < width; ++x) {
      const DrawingLinearRgb& pixel = light.row(y)[x];
      const float rgb[3] = {pixel.red, pixel.green, pixel.blue};
      toRgbe(rgb, &row[x * 4]);
    }
    if (encodable(width)) {
      out += {2, 2, static_cast<char>(width >> 8), static_cast<char>(width & 0xFF)};
      for (size_t c = 0; c < 4; ++c) {
        for (size_t x = 0; x < width; ++x) channel[x] = row[x * 4 + c];
        encodeChannel(channel.data(), width, out);
      }
    } else {
      out.append(reinterpret_cast<const char*>(row.data()), row.size());
    }
    if (out.size() >= (size_t{1} << 20) || y + 1 == height) {
      file.write(out);
      out.resize(0);
    }
  }
  return file.close();
}

DrawingLightPixels DrawingHdrFile::decode(const std::string& bytes, const std::string& name) {
  if (!looksLikeHdr(bytes)) DrawingImageError::reject(name, "not a Radiance HDR file");
  // The header: lines up to an empty one, then the resolution line.
  size_t at = 0;
  double exposure = 1;
  const auto line = [&]() {
    const size_t end = bytes.find('\n', at);
    if (end == std::string::npos) DrawingImageError::reject(name, "truncated header");
    std::string text = bytes.substr(at, end - at);
    at = end + 1;
    return text;
  };
  line();
  for (std::string text = line(); !text.empty(); text = line()) {
    if (text.rfind("FORMAT=", 0) == 0 && text != "FORMAT=32-bit_rle_rgbe") {
      DrawingImageError::reject(
          name, "pixel format " + text.substr(7) + " is not read (only 32-bit_rle_rgbe)",
          DrawingError::Code::unsupported);
    }
    if (text.rfind("EXPOSURE=", 0) == 0) exposure *= headerNumber(text.substr(9), name);
  }
  const std::string resolution = line();
  char yAxis[3] = {}, xAxis[3] = {};
  unsigned long long h = 0, w = 0;
  int consumed = 0;
  if (std::sscanf(resolution.c_str(), "%2s %llu %2s %llu%n", yAxis, &h, xAxis, &w, &consumed) !=
          4 ||
      static_cast<size_t>(consumed) != resolution.size() ||
      (std::string(yAxis) != "-Y" && std::string(yAxis) != "+Y") || std::string(xAxis) != "+X") {
    DrawingImageError::reject(
        name, "orientation \"" + resolution + "\" is not read (only -Y H +X W and +Y H +X W)",
        DrawingError::Code::unsupported);
  }
  DrawingImageSize::check(name, w, h);
  const size_t width = static_cast<size_t>(w);
  const size_t height = static_cast<size_t>(h);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  // The least a row can take: run-length encoded, four channels of runs of 127; flat, every
  // pixel. Old-style runs can make a row shorter still: then the raster is walked once without
  // storing it, so that nothing of the announced size is made for data that is not there.
  const unsigned long long rowMinimum = encodable(width) ? 4 + 4 * 2 * ((w + 126) / 127) : 4 * w;
  if ((size - at) / rowMinimum < h) {
    size_t walked = at;
    for (size_t y = 0; y < height; ++y) readRow(data, size, walked, width, nullptr, name);
  }

  DrawingLightPixels light{width, height, std::vector<DrawingLinearRgb>(width * height)};
  std::vector<unsigned char> row(width * 4);
  const float scale = static_cast<float>(1 / exposure);
  for (size_t y = 0; y < height; ++y) {
    readRow(data, size, at, width, row.data(), name);
    // "+Y" files store the bottom row first.
    const size_t target = yAxis[0] == '+' ? height - 1 - y : y;
    DrawingLinearRgb* out = light.pixels.data() + target * width;
    for (size_t x = 0; x < width; ++x) {
      float rgb[3];
      fromRgbe(&row[x * 4], rgb);
      if (exposure != 1) {
        for (float& value : rgb) value *= scale;
      }
      out[x] = {rgb[0], rgb[1], rgb[2]};
    }
  }
  return light;
}
