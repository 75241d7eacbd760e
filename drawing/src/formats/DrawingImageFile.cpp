// Reading any supported image by its content, and saving by extension, through the format units.

#include "DrawingImageFile.h"

#include <array>
#include <cctype>
#include <cmath>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "DrawingBmpFile.h"
#include "DrawingByteSink.h"
#include "DrawingFailureRecord.h"
#include "DrawingFileBytes.h"
#include "DrawingHdrFile.h"
#include "DrawingImageError.h"
#include "DrawingImageSize.h"
#include "DrawingJpegFile.h"
#include "DrawingPfmFile.h"
#include "DrawingPngFile.h"
#include "DrawingPpmFile.h"
#include "DrawingTgaFile.h"

namespace {

// Runs a reader; running out of memory becomes the reader's own error, naming the file.
template <typename Read>
auto guarded(const std::string& name, Read read) -> decltype(read()) {
  try {
    return read();
  } catch (const std::bad_alloc&) {
    DrawingImageError::reject(name, "not enough memory to read the image",
                              DrawingError::Code::outOfMemory);
  }
}

// Image kinds with a signature of their own that the readers do not read.
const std::pair<std::string_view, const char*> kUnreadKinds[] = {
    {"GIF87a", "GIF"},
    {"GIF89a", "GIF"},
    {std::string_view("II*\0", 4), "TIFF"},
    {std::string_view("MM\0*", 4), "TIFF"},
    {"qoif", "QOI"}};

// Each 8-bit sRGB code as linear light, by the exact inverse curve.
bool savePfm(const DrawingPixelReadView& frame, const std::string& filename) {
  if (!DrawingImageSize::savable(frame, filename)) return false;
  return DrawingByteSink::guard(filename, [&] {
    std::array<float, 256> linear;
    for (int code = 0; code < 256; ++code) {
      const double v = code / 255.0;
      linear[code] =
          static_cast<float>(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    std::vector<DrawingLinearRgb> light(frame.width * frame.height);
    for (size_t y = 0; y < frame.height; ++y) {
      const uint32_t* row = frame.row(y);
      DrawingLinearRgb* out = light.data() + y * frame.width;
      for (size_t x = 0; x < frame.width; ++x) {
        out[x] = {linear[row[x] >> 16 & 0xFF], linear[row[x] >> 8 & 0xFF], linear[row[x] & 0xFF]};
      }
    }
    return DrawingPfmFile::save({frame.width, frame.height, frame.width, light.data()}, filename);
  });
}

}  // namespace

bool DrawingImageFile::savePPM(const DrawingPixelReadView& frame, const std::string& filename) {
  DrawingFailureRecord::clear();
  return DrawingPpmFile::save(frame, filename);
}

bool DrawingImageFile::saveBMP(const DrawingPixelReadView& frame, const std::string& filename) {
  DrawingFailureRecord::clear();
  return DrawingBmpFile::save(frame, filename);
}

bool DrawingImageFile::savePNG(const DrawingPixelReadView& frame, const std::string& filename) {
  DrawingFailureRecord::clear();
  return DrawingPngFile::save(frame, filename);
}

bool DrawingImageFile::saveJPEG(const DrawingPixelReadView& frame, const std::string& filename,
                                int quality) {
  DrawingFailureRecord::clear();
  return DrawingJpegFile::save(frame, filename, quality);
}

std::string DrawingImageFile::extensionOf(const std::string& filename) {
  const size_t dot = filename.find_last_of("./");
  if (dot == std::string::npos || filename[dot] != '.') return std::string();
  std::string extension = filename.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

bool DrawingImageFile::save(const DrawingPixelReadView& frame, const std::string& filename) {
  const std::string extension = extensionOf(filename);
  if (extension == "ppm") return savePPM(frame, filename);
  if (extension == "bmp") return saveBMP(frame, filename);
  if (extension == "png") return savePNG(frame, filename);
  if (extension == "jpg" || extension == "jpeg") return saveJPEG(frame, filename);
  if (extension == "pfm") {
    DrawingFailureRecord::clear();
    return savePfm(frame, filename);
  }
  DrawingFailureRecord::clear();
  return DrawingFailureRecord::record(DrawingError::Code::unsupported, filename, [&] {
    return "files ending \"." + extension +
           "\" are not written (.png, .ppm, .bmp, .jpg, .jpeg "
           "and .pfm are)";
  });
}

bool DrawingImageFile::savePFM(const DrawingLightView& light, const std::string& filename) {
  DrawingFailureRecord::clear();
  return DrawingPfmFile::save(light, filename);
}

bool DrawingImageFile::saveHDR(const DrawingLightView& light, const std::string& filename) {
  DrawingFailureRecord::clear();
  return DrawingHdrFile::save(light, filename);
}

DrawingImagePixels DrawingImageFile::decode(const std::string& bytes, const std::string& name) {
  return guarded(name, [&]() -> DrawingImagePixels {
    if (DrawingPpmFile::looksLikeNetpbm(bytes)) return DrawingPpmFile::decode(bytes, name);
    if (bytes.size() >= 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
      return DrawingPngFile::decode(bytes, name);
    }
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
      return DrawingBmpFile::decode(bytes, name);
    }
    if (DrawingJpegFile::looksLikeJpeg(bytes)) return DrawingJpegFile::decode(bytes, name);
    // TGA has no signature: it is tried last, when its header is plausible.
    if (DrawingTgaFile::looksLikeTga(bytes)) return DrawingTgaFile::decode(bytes, name);
    // Kinds told by their signature that are not read: said so, rather than "not a ... file".
    if (DrawingPfmFile::looksLikePfm(bytes) || DrawingHdrFile::looksLikeHdr(bytes)) {
      DrawingImageError::reject(
          name, "a PFM or Radiance HDR file holds linear light: read it with readLight",
          DrawingError::Code::unsupported);
    }
    for (const auto& [signature, kind] : kUnreadKinds) {
      if (bytes.compare(0, signature.size(), signature) == 0) {
        DrawingImageError::reject(name, std::string(kind) + " files are not read",
                                  DrawingError::Code::unsupported);
      }
    }
    if (bytes.size() >= 12 && bytes.compare(0, 4, "RIFF") == 0 &&
        bytes.compare(8, 4, "WEBP") == 0) {
      DrawingImageError::reject(name, "WebP files are not read", DrawingError::Code::unsupported);
    }
    DrawingImageError::reject(name, "not a Netpbm (P1 to P7), PNG, BMP, JPEG or TGA file",
                              DrawingError::Code::unknownFormat);
  });
}

DrawingImagePixels DrawingImageFile::read(const std::string& filename) {
  return guarded(filename, [&]() -> DrawingImagePixels {
    DrawingFileBytes file(filename);
    DrawingImagePixels image;
    std::string head;
    if (DrawingPpmFile::readDirect(file, image, head)) return image;
    return decode(file.rest(std::move(head)), filename);
  });
}

DrawingLightPixels DrawingImageFile::decodeLight(const std::string& bytes,
                                                 const std::string& name) {
  return guarded(name, [&]() -> DrawingLightPixels {
    if (DrawingPfmFile::looksLikePfm(bytes)) return DrawingPfmFile::decode(bytes, name);
    if (DrawingHdrFile::looksLikeHdr(bytes)) return DrawingHdrFile::decode(bytes, name);
    DrawingImageError::reject(name, "not a PFM or Radiance HDR file",
                              DrawingError::Code::unknownFormat);
  });
}

DrawingLightPixels DrawingImageFile::readLight(const std::string& filename) {
  return guarded(filename, [&] { return decodeLight(DrawingFileBytes::read(filename), filename); });
}
