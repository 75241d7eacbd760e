// The image formats' table: each format's extensions, signature, reader and writers.

#include "DrawingImageFormat.h"

#include <string_view>
#include <vector>

#include "Colour.h"
#include "DrawingBmpFile.h"
#include "DrawingByteSink.h"
#include "DrawingHdrFile.h"
#include "DrawingImageSize.h"
#include "DrawingJpegFile.h"
#include "DrawingPfmFile.h"
#include "DrawingPngFile.h"
#include "DrawingPpmFile.h"
#include "DrawingTgaFile.h"

namespace {

using Holds = DrawingImageFormat::Holds;

bool startsWith(const std::string& bytes, std::string_view signature) {
  // compare() clamps the length to what `bytes` holds, so content shorter than the signature, even
  // empty, compares unequal instead of throwing.
  return bytes.compare(0, signature.size(), signature) == 0;
}

bool saveJpeg(const DrawingPixelReadView& frame, const std::string& filename) {
  // Gives the JPEG writer the two-argument shape the table's `save` pointer needs. At 90 the
  // encoder also sets every component's sampling factors to 1, so colour is stored at full
  // resolution; 89 would leave libjpeg's defaults.
  return DrawingJpegFile::save(frame, filename, 90);
}

// An 8-bit view as PFM: each code's linear light through the exact inverse sRGB curve.
bool savePfm(const DrawingPixelReadView& frame, const std::string& filename) {
  if (!DrawingImageSize::savable(frame, filename)) return false;
  // The frame-sized buffer is allocated inside the callback, so that running out of memory happens
  // under the guard and not in the caller.
  return DrawingByteSink::guard(filename, [&] {
    std::array<float, 256> linear;
    // A channel has just 256 possible codes, so the curve is evaluated once for each and the
    // pixels only look values up.
    for (uint32_t code = 0; code < 256; ++code) linear[code] = Colour::linearOfCode(code);
    std::vector<DrawingLinearRgb> light(frame.width * frame.height);
    for (size_t y = 0; y < frame.height; ++y) {
      const uint32_t* row = frame.row(y);
      DrawingLinearRgb* out = light.data() + y * frame.width;
      for (size_t x = 0; x < frame.width; ++x) {
        // Red, green and blue are taken from bits 16 to 23, 8 to 15 and 0 to 7; the top byte is
        // dropped. 0xFF336699 looks up 0x33, 0x66 and 0x99.
        out[x] = {linear[row[x] >> 16 & 0xFF], linear[row[x] >> 8 & 0xFF], linear[row[x] & 0xFF]};
      }
    }
    // The view points into `light`, which must stay alive until the writer returns. Its rows lie
    // end to end, row y starting at y * width, whatever the spacing of the source frame's rows.
    return DrawingPfmFile::save({frame.width, frame.height, frame.width, light.data()}, filename);
  });
}

// Signatures the format units do not check themselves.
bool looksLikePng(const std::string& bytes) {
  return startsWith(bytes, "\x89PNG\r\n\x1a\n");
}
bool looksLikeBmp(const std::string& bytes) {
  return startsWith(bytes, "BM");
}
bool looksLikeGif(const std::string& bytes) {
  return startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a");
}
bool looksLikeTiff(const std::string& bytes) {
  // The length is given explicitly because the signatures contain a zero byte: built from the bare
  // literal, the view would end before it, and "MM" alone would match. The two forms are TIFF's
  // little-endian and big-endian headers.
  return startsWith(bytes, std::string_view("II*\0", 4)) ||
         startsWith(bytes, std::string_view("MM\0*", 4));
}
bool looksLikeQoi(const std::string& bytes) {
  return startsWith(bytes, "qoif");
}
bool looksLikeWebp(const std::string& bytes) {
  // RIFF is a container shared with other kinds such as WAV, so the tag at offset 8 decides; bytes
  // 4 to 7 hold a size and are skipped. The length test must come first, as compare() throws when
  // its start lies past the end.
  return bytes.size() >= 12 && startsWith(bytes, "RIFF") && bytes.compare(8, 4, "WEBP") == 0;
}

// clang-format off
const std::array<DrawingImageFormat, 11> kFormats = {{
    // name               extensions           holds             signature                         reader                    light reader             writer                 light writer
    {"Netpbm (P1 to P7)", {"ppm", nullptr},    Holds::eightBit,  DrawingPpmFile::looksLikeNetpbm,  DrawingPpmFile::decode,   nullptr,                 DrawingPpmFile::save,  nullptr},
    {"PNG",               {"png", nullptr},    Holds::eightBit,  looksLikePng,                     DrawingPngFile::decode,   nullptr,                 DrawingPngFile::save,  nullptr},
    {"BMP",               {"bmp", nullptr},    Holds::eightBit,  looksLikeBmp,                     DrawingBmpFile::decode,   nullptr,                 DrawingBmpFile::save,  nullptr},
    {"JPEG",              {"jpg", "jpeg"},     Holds::eightBit,  DrawingJpegFile::looksLikeJpeg,   DrawingJpegFile::decode,  nullptr,                 saveJpeg,              nullptr},
    // TGA has no signature: it is tried last, when its header is plausible.
    {"TGA",               {nullptr, nullptr},  Holds::eightBit,  DrawingTgaFile::looksLikeTga,     DrawingTgaFile::decode,   nullptr,                 nullptr,               nullptr},
    {"PFM",               {"pfm", nullptr},    Holds::light,     DrawingPfmFile::looksLikePfm,     nullptr,                  DrawingPfmFile::decode,  savePfm,               DrawingPfmFile::save},
    {"Radiance HDR",      {"hdr", nullptr},    Holds::light,     DrawingHdrFile::looksLikeHdr,     nullptr,                  DrawingHdrFile::decode,  nullptr,               DrawingHdrFile::save},
    // Kinds with a signature of their own that are not read.
    {"GIF",               {nullptr, nullptr},  Holds::eightBit,  looksLikeGif,                     nullptr,                  nullptr,                 nullptr,               nullptr},
    {"TIFF",              {nullptr, nullptr},  Holds::eightBit,  looksLikeTiff,                    nullptr,                  nullptr,                 nullptr,               nullptr},
    {"QOI",               {nullptr, nullptr},  Holds::eightBit,  looksLikeQoi,                     nullptr,                  nullptr,                 nullptr,               nullptr},
    {"WebP",              {nullptr, nullptr},  Holds::eightBit,  looksLikeWebp,                    nullptr,                  nullptr,                 nullptr,               nullptr},
}};
// clang-format on

bool writes(const DrawingImageFormat& format, Holds holds) {
  // Light counts as writable through either writer, so the 8-bit formats are listed for it too;
  // 8-bit pixels need `save`.
  return holds == Holds::light ? format.saveLight != nullptr || format.save != nullptr
                               : format.save != nullptr;
}

bool reads(const DrawingImageFormat& format, Holds holds) {
  // Stricter than writes(): an 8-bit reader does not count for light, in line with decodeLight(),
  // which tries light readers alone.
  return holds == Holds::light ? format.decodeLight != nullptr : format.decode != nullptr;
}

// "A, B or C" ("A and B" with `last` "and").
std::string listed(const std::vector<std::string>& items, const char* last) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    // The last item gets the word, earlier ones a comma: three items give "A, B or C". One item
    // stands alone, and an empty list gives an empty text.
    if (i > 0) text += i + 1 == items.size() ? std::string(" ") + last + " " : ", ";
    text += items[i];
  }
  return text;
}

}  // namespace

const std::array<DrawingImageFormat, 11>& DrawingImageFormat::all() {
  return kFormats;
}

const DrawingImageFormat* DrawingImageFormat::forExtension(const std::string& extension) {
  for (const DrawingImageFormat& format : kFormats) {
    for (const char* own : format.extensions) {
      // Unused slots are null and must be skipped before the comparison, which needs a real
      // string. The match is case-sensitive, so callers lower the case first. The pointer returned
      // refers to the static table and is not to be freed.
      if (own != nullptr && extension == own) return &format;
    }
  }
  return nullptr;
}

std::string DrawingImageFormat::notWritten(const std::string& extension, Holds holds) {
  std::vector<std::string> written;
  for (const bool own : {true, false}) {
    for (const DrawingImageFormat& format : kFormats) {
      // The first round keeps formats of the same kind as `holds`, the second the others. For
      // eightBit that lists .ppm, .png, .bmp, .jpg and .jpeg, then .pfm; for light, .pfm and .hdr
      // come first.
      if ((format.holds == holds) != own || !writes(format, holds)) continue;
      for (const char* name : format.extensions) {
        if (name != nullptr) written.push_back(std::string(".") + name);
      }
    }
  }
  return "files ending \"." + extension + "\" are not written (" + listed(written, "and") + " are)";
}

std::string DrawingImageFormat::readable(Holds holds) {
  std::vector<std::string> names;
  for (const DrawingImageFormat& format : kFormats) {
    // Table order is kept: light gives "PFM or Radiance HDR". A format added with a reader joins
    // the messages without a change here.
    if (reads(format, holds)) names.emplace_back(format.name);
  }
  return listed(names, "or");
}
