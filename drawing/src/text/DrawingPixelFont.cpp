// Reading PC Screen Font files and drawing their glyphs as blocks of whole pixels.

#include "DrawingPixelFont.h"

#include <algorithm>

#include "DrawingBlend.h"
#include "DrawingTextError.h"

namespace {

uint32_t littleEndian32(const unsigned char* bytes) {
  // Put together byte by byte, so neither the host's byte order nor the address's alignment
  // matters. The casts come before the shifts because a top byte of 0x80 or more would not fit a
  // signed int. The caller makes sure four bytes are there.
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
         uint32_t(bytes[3]) << 24;
}

// One UTF-8 character from `at`, moving `at` past it; U+FFFD for a malformed sequence, which
// takes one byte.
char32_t nextCharacter(const unsigned char*& at, const unsigned char* end) {
  // Read without a check: callers must have `at` before `end`.
  const unsigned char lead = *at++;
  if (lead < 0x80) return lead;
  int more = 0;
  char32_t character = 0;
  // The smallest character that needs this many bytes, used below to refuse overlong forms: C0 AF
  // decodes to 0x2F, which is under 0x80, and becomes U+FFFD.
  char32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    more = 1, character = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2, character = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    more = 3, character = lead & 0x07, least = 0x10000;
  } else {
    return 0xFFFD;
  }
  // A separate pointer, so that a failure leaves `at` just after the lead byte. E2 82 41 thus
  // gives U+FFFD for E2, U+FFFD for the stray 82, and then "A".
  const unsigned char* next = at;
  for (int i = 0; i < more; ++i, ++next) {
    if (next == end || (*next & 0xC0) != 0x80) return 0xFFFD;
    // For E2 82 AC the value goes from 0x2 to 0x82 to 0x20AC, six bits a byte.
    character = character << 6 | (*next & 0x3F);
  }
  if (character < least || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) {
    return 0xFFFD;
  }
  at = next;
  return character;
}

}  // namespace

// Faces keep pointers into the files' bytes instead of copies, so those bytes must outlive the
// font. One bad file throws for the whole font.
DrawingPixelFont::DrawingPixelFont(const std::string& name,
                                   const std::vector<DrawingFontBytes>& files) {
  for (const DrawingFontBytes& file : files) {
    const unsigned char* bytes = file.data;
    const size_t size = file.size;
    Face face;
    size_t tableStart = 0;
    bool twoByteTable = false;
    if (size >= 4 && bytes[0] == 0x36 && bytes[1] == 0x04) {
      // Version 1: 8 pixels wide, 256 glyphs (512 with mode bit 0), a table when bit 1 or 2.
      face.width = 8;
      // A row is a single byte here, so the height is also the bytes a glyph. A height of 0 is
      // caught by the check after both branches.
      face.height = face.glyphBytes = bytes[3];
      face.rowBytes = 1;
      face.glyphCount = (bytes[2] & 0x01) != 0 ? 512 : 256;
      face.glyphs = bytes + 4;
      // With 256 glyphs of 16 rows the table starts at 4 + 256 x 16 = 4100. Zero can stand for "no
      // table" because a real one lies after the header.
      tableStart = (bytes[2] & 0x06) != 0 ? 4 + face.glyphCount * size_t(face.glyphBytes) : 0;
      twoByteTable = true;
    } else if (size >= 32 && littleEndian32(bytes) == 0x864AB572u) {
      // Version 2: header size, flags (bit 0: a table), glyph count, bytes a glyph, height, width.
      const uint32_t header = littleEndian32(bytes + 8);
      face.glyphCount = littleEndian32(bytes + 16);
      face.glyphBytes = int(littleEndian32(bytes + 20));
      face.height = int(littleEndian32(bytes + 24));
      face.width = int(littleEndian32(bytes + 28));
      // Rows are padded to whole bytes: a width of 12 takes (12 + 7) / 8 = 2 bytes, so 24 rows
      // make 48 bytes a glyph.
      face.rowBytes = (face.width + 7) / 8;
      face.glyphs = bytes + header;
      if (header < 32 || header > size || face.width < 1 || face.width > 64 || face.height < 1 ||
          face.height > 128 || face.glyphBytes != face.rowBytes * face.height ||
          face.glyphCount == 0 || face.glyphCount > 65536) {
        throw DrawingTextError(name, "not a PC Screen Font", DrawingError::Code::malformed);
      }
      tableStart = (littleEndian32(bytes + 12) & 1) != 0
                       ? header + face.glyphCount * size_t(face.glyphBytes)
                       : 0;
    } else {
      throw DrawingTextError(name, "not a PC Screen Font", DrawingError::Code::malformed);
    }
    // draw() reads bitmaps without checking bounds, so all glyphs must lie inside the file. This
    // also puts tableStart at or before the end, and a table cut short merely maps fewer
    // characters.
    if (size_t(face.glyphs - bytes) + face.glyphCount * size_t(face.glyphBytes) > size ||
        face.height < 1) {
      throw DrawingTextError(name, "a PC Screen Font cut short", DrawingError::Code::malformed);
    }
    if (tableStart == 0) {
      // No table: glyph i is character i.
      for (size_t i = 0; i < face.glyphCount; ++i) face.glyphOf.emplace(char32_t(i), i);
    } else {
      // Each glyph's characters, up to a terminator (0xFF; 0xFFFF in version 1), sequences of
      // combining characters after a 0xFE (0xFFFE) skipped.
      size_t glyph = 0;
      bool inSequence = false;
      if (twoByteTable) {
        // `at + 1` keeps a lone last byte from being read as half a value, and the glyph limit
        // keeps surplus entries from naming glyphs without a bitmap.
        for (size_t at = tableStart; at + 1 < size && glyph < face.glyphCount; at += 2) {
          const char32_t value = char32_t(bytes[at] | bytes[at + 1] << 8);
          if (value == 0xFFFF) {
            ++glyph, inSequence = false;
          } else if (value == 0xFFFE) {
            inSequence = true;
          } else if (!inSequence) {
            // emplace leaves an existing entry alone, so the first glyph to list a character keeps
            // it.
            face.glyphOf.emplace(value, glyph);
          }
        }
      } else {
        const unsigned char* at = bytes + tableStart;
        const unsigned char* end = bytes + size;
        while (at < end && glyph < face.glyphCount) {
          // Neither 0xFF nor 0xFE occurs in valid UTF-8, so both can be tested before decoding.
          if (*at == 0xFF) {
            ++at, ++glyph, inSequence = false;
          } else if (*at == 0xFE) {
            ++at, inSequence = true;
          } else {
            // Decoded even inside a sequence, since this is what moves `at` forward.
            const char32_t character = nextCharacter(at, end);
            if (!inSequence) face.glyphOf.emplace(character, glyph);
          }
        }
      }
    }
    // U+FFFD is preferred, then "?"; a face with neither keeps the default, glyph 0.
    for (const char32_t fallback : {char32_t(0xFFFD), char32_t('?')}) {
      const auto found = face.glyphOf.find(fallback);
      if (found != face.glyphOf.end()) {
        face.replacement = found->second;
        break;
      }
    }
    faces_.push_back(std::move(face));
  }
  if (faces_.empty()) throw DrawingTextError(name, "no glyphs", DrawingError::Code::malformed);
  // faceFor() relies on this order: front() must be the shortest face, and later faces must not be
  // shorter.
  std::stable_sort(faces_.begin(), faces_.end(),
                   [](const Face& a, const Face& b) { return a.height < b.height; });
}

const DrawingPixelFont::Face& DrawingPixelFont::faceFor(int size, int& scale) const {
  // The tallest line a whole multiple of a face's height makes within the size, with the
  // tallest face that makes it; the shortest face as it is when none fits.
  const Face* chosen = &faces_.front();
  scale = 1;
  int best = 0;
  for (const Face& face : faces_) {
    const int times = size / face.height;
    // The `>=` lets the taller face win a tie. With heights 8, 12 and 16 and a size of 30, the
    // lines are 24, 24 and 16 pixels, so the 12-pixel face is chosen at scale 2.
    if (times >= 1 && times * face.height >= best) {
      best = times * face.height;
      chosen = &face;
      scale = times;
    }
  }
  return *chosen;
}

// The index is below glyphCount either way, which draw() needs for its pointer into the bitmaps.
size_t DrawingPixelFont::glyph(const Face& face, char32_t character) const {
  const auto found = face.glyphOf.find(character);
  return found != face.glyphOf.end() ? found->second : face.replacement;
}

std::vector<char32_t> DrawingPixelFont::characters(const std::string& utf8) {
  std::vector<char32_t> result;
  const auto* at = reinterpret_cast<const unsigned char*>(utf8.data());
  const unsigned char* end = at + utf8.size();
  while (at < end) result.push_back(nextCharacter(at, end));
  return result;
}

DrawingPixelFont::Box DrawingPixelFont::measure(const std::string& utf8, int size) const {
  if (size < 1) return {};
  int scale = 1;
  const Face& face = faceFor(size, scale);
  // Each decoded character takes one cell, combining marks included. The product is made in 64
  // bits and capped at the largest int: 3 characters of 8 pixels at scale 2 are 48 wide.
  const long long width =
      static_cast<long long>(characters(utf8).size()) * face.width * static_cast<long long>(scale);
  return {static_cast<int>(std::min<long long>(width, 0x7FFFFFFF)), face.height * scale};
}

DrawingPixelFont::Box DrawingPixelFont::draw(const DrawingPixelView& target, int x, int y,
                                             const std::string& utf8, int size,
                                             uint32_t colour) const {
  // Measured before drawing, so the caller gets the full box even when the text is cut or nothing
  // is drawn.
  const Box box = measure(utf8, size);
  if (box.width == 0 || target.empty() || colour >> 24 == 0) return box;
  int scale = 1;
  const Face& face = faceFor(size, scale);
  const long long step = static_cast<long long>(face.width) * scale;
  long long left = x;
  for (const char32_t character : characters(utf8)) {
    const unsigned char* bitmap = face.glyphs + glyph(face, character) * size_t(face.glyphBytes);
    for (int row = 0; row < face.height; ++row) {
      for (int column = 0; column < face.width; ++column) {
        // The highest bit is the leftmost pixel: column 10 is in byte 1 under the mask 0x80 >> 2 =
        // 0x20.
        if ((bitmap[row * face.rowBytes + column / 8] & (0x80 >> (column % 8))) == 0) continue;
        // The glyph pixel's block of scale × scale frame pixels, cut at the view's edges.
        const long long blockX = left + static_cast<long long>(column) * scale;
        const long long blockY = y + static_cast<long long>(row) * scale;
        // A block starting at -3 with scale 4 runs from 0 to 1, one column. One wholly outside
        // gets an end at or before its start, so the loops below do nothing.
        const long long x0 = std::max(0LL, blockX), y0 = std::max(0LL, blockY);
        const long long x1 = std::min(blockX + scale, static_cast<long long>(target.width));
        const long long y1 = std::min(blockY + scale, static_cast<long long>(target.height));
        for (long long py = y0; py < y1; ++py) {
          uint32_t* line = target.row(static_cast<size_t>(py));
          for (long long px = x0; px < x1; ++px) {
            line[px] = DrawingBlend::over(line[px], colour, 1.0f);
          }
        }
      }
    }
    left += step;
    // Later characters lie further right still, so none could show.
    if (left >= static_cast<long long>(target.width)) break;
  }
  return box;
}
