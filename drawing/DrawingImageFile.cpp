#include "DrawingImageFile.h"

#include <sys/stat.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>

#include "DrawingBmpFile.h"
#include "DrawingFilePath.h"
#include "DrawingImageError.h"
#include "DrawingJpegFile.h"
#include "DrawingPfmFile.h"
#include "DrawingPngFile.h"
#include "DrawingPpmFile.h"
#include "DrawingTgaFile.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

[[noreturn]] void fail(const std::string& name, const std::string& reason) {
  throw DrawingImageError(name, reason);
}

DrawingImageFile::Pixels decodeBmp(const std::string& bytes, const std::string& name) {
  return DrawingBmpFile::decode(bytes, name);
}

std::unique_ptr<std::FILE, FileCloser> openForReading(const std::string& filename) {
  std::unique_ptr<std::FILE, FileCloser> file(DrawingFilePath::open(filename, "rb"));
  if (!file) {
    const int error = errno;
    // Windows does not open a directory at all (EACCES): say what it is, as elsewhere.
    std::error_code ignored;
    if (std::filesystem::is_directory(DrawingFilePath::of(filename), ignored)) {
      fail(filename, "is a directory");
    }
    fail(filename, std::strerror(error));
  }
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

// True when the view can be written as it stands: it has pixels (a file of none is one that no
// reader, the library's included, accepts), width × height are exactly what it holds, and a
// row's byte count fits the int pitch SDL takes.
bool DrawingImageFile::savable(const View& frame) {
  if (frame.width == 0 || frame.height == 0) return false;
  if (frame.height > SIZE_MAX / frame.width) return false;
  return frame.width * frame.height == frame.count &&
         frame.width <= static_cast<size_t>(INT_MAX) / 4 &&
         frame.height <= static_cast<size_t>(INT_MAX);
}

size_t DrawingImageFile::framePixelCount(const std::string& owner, int width, int height) {
  const long long count = static_cast<long long>(width) * height;
  if (width < 0 || height < 0 || count > static_cast<long long>(kMaxPixels)) {
    throw std::length_error(owner + ": frame of " + std::to_string(width) + " x " +
                            std::to_string(height) + " pixels is not allowed");
  }
  return static_cast<size_t>(count);
}

std::string DrawingImageFile::readFile(const std::string& filename) {
  return readWholeFile(filename);
}

void DrawingImageFile::checkSize(const std::string& name, unsigned long long width,
                                 unsigned long long height) {
  if (width == 0 || height == 0) fail(name, "the image has no pixels");
  if (width > DrawingImageFile::kMaxPixels || height > DrawingImageFile::kMaxPixels ||
      width * height > DrawingImageFile::kMaxPixels) {
    fail(name, "the image is too large (" + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels; at most 2147483647 pixels)");
  }
}

bool DrawingImageFile::savePPM(const View& frame, const std::string& filename) {
  return DrawingPpmFile::save(frame, filename);
}

bool DrawingImageFile::saveBMP(const View& frame, const std::string& filename) {
  return DrawingBmpFile::save(frame, filename);
}

bool DrawingImageFile::savePNG(const View& frame, const std::string& filename) {
  return DrawingPngFile::save(frame, filename);
}

std::string DrawingImageFile::extensionOf(const std::string& filename) {
  // Searching for the slash as well keeps a dot in a directory name from counting: "out.d/frame"
  // stops at the slash and yields nothing, while "out.d/frame.PNG" yields "png".
  const size_t dot = filename.find_last_of("./");
  if (dot == std::string::npos || filename[dot] != '.') return std::string();
  std::string extension = filename.substr(dot + 1);
  // tolower is undefined for negative values other than EOF, which a plain char above 127 can be,
  // hence the cast to unsigned char.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

bool DrawingImageFile::save(const View& frame, const std::string& filename) {
  const std::string extension = extensionOf(filename);
  if (extension == "ppm") return savePPM(frame, filename);
  if (extension == "bmp") return saveBMP(frame, filename);
  if (extension == "png") return savePNG(frame, filename);
  if (extension != "pfm" || !savable(frame)) return false;
  // Each 8-bit sRGB code as linear light, by the exact inverse curve.
  std::array<float, 256> linear;
  for (int code = 0; code < 256; ++code) {
    const double v = code / 255.0;
    linear[code] =
        static_cast<float>(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
  }
  std::vector<float> rgb;
  try {
    rgb.resize(frame.count * 3);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (size_t i = 0; i < frame.count; ++i) {
    const uint32_t pixel = frame.pixels[i];
    rgb[3 * i] = linear[pixel >> 16 & 0xFF];
    rgb[3 * i + 1] = linear[pixel >> 8 & 0xFF];
    rgb[3 * i + 2] = linear[pixel & 0xFF];
  }
  return DrawingPfmFile::save(rgb.data(), frame.width, frame.height, filename);
}

DrawingImageFile::Pixels DrawingImageFile::decode(const std::string& bytes,
                                                  const std::string& name) {
  return guarded(name, [&]() -> Pixels {
    if (bytes.size() >= 2 && bytes[0] == 'P' && (bytes[1] == '6' || bytes[1] == '3')) {
      return DrawingPpmFile::decode(bytes, name);
    }
    if (bytes.size() >= 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
      return DrawingPngFile::decode(bytes, name);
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
    if (DrawingPpmFile::readDirect(file.get(), filename, image, head)) return image;
    return decode(readRest(file.get(), filename, std::move(head)), filename);
  });
}

DrawingImageFile::Pixels DrawingImageFile::readPPM(const std::string& filename) {
  return guarded(filename, [&]() -> Pixels {
    const auto file = openForReading(filename);
    Pixels image;
    std::string head;
    if (DrawingPpmFile::readDirect(file.get(), filename, image, head)) return image;
    const std::string bytes = readRest(file.get(), filename, std::move(head));
    if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '6' && bytes[1] != '3')) {
      fail(filename, "not a PPM file (P6 or P3)");
    }
    return DrawingPpmFile::decode(bytes, filename);
  });
}

DrawingImageFile::Pixels DrawingImageFile::readPNG(const std::string& filename) {
  return guarded(filename, [&]() -> Pixels {
    const std::string bytes = readWholeFile(filename);
    if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
      fail(filename, "not a PNG file");
    }
    return DrawingPngFile::decode(bytes, filename);
  });
}

DrawingImageFile::Pixels DrawingImageFile::readBMP(const std::string& filename) {
  return guarded(filename, [&]() -> Pixels {
    const std::string bytes = readWholeFile(filename);
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') fail(filename, "not a BMP file");
    return decodeBmp(bytes, filename);
  });
}
