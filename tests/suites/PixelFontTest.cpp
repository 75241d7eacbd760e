// The pixel font's reading of PC Screen Font files, on small files made here: each version's
// table of characters (sequences of combining characters skipped, entries past the last glyph
// ignored, a table cut inside an entry), a file without a table, the replacement glyph, faces in
// any order, the files it refuses, and malformed UTF-8.

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "DrawingFrame.h"
#include "DrawingPixelFont.h"
#include "DrawingTextError.h"

namespace {

using Bytes = std::vector<unsigned char>;

void put32(Bytes& bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    bytes.push_back(static_cast<unsigned char>(value >> shift));
}

// Glyphs 8 pixels wide and `height` tall: glyph i has one pixel, at column i % 8 of row i % 2.
Bytes glyphs(size_t count, int height = 2) {
  Bytes bytes;
  for (size_t i = 0; i < count; ++i) {
    for (int row = 0; row < height; ++row) {
      bytes.push_back(size_t(row) == i % 2 ? static_cast<unsigned char>(0x80 >> (i % 8)) : 0);
    }
  }
  return bytes;
}

Bytes version2(size_t count, const Bytes& table, int height = 2, uint32_t glyphBytes = 2) {
  Bytes bytes;
  put32(bytes, 0x864AB572u);
  put32(bytes, 0);
  put32(bytes, 32);
  put32(bytes, table.empty() ? 0 : 1);
  put32(bytes, static_cast<uint32_t>(count));
  put32(bytes, glyphBytes);
  put32(bytes, static_cast<uint32_t>(height));
  put32(bytes, 8);
  const Bytes bitmaps = glyphs(count, height);
  bytes.insert(bytes.end(), bitmaps.begin(), bitmaps.end());
  bytes.insert(bytes.end(), table.begin(), table.end());
  return bytes;
}

// Version 1: 256 glyphs, and a table of 16-bit entries when `table` is not empty.
Bytes version1(const std::vector<uint16_t>& table) {
  Bytes bytes = {0x36, 0x04, static_cast<unsigned char>(table.empty() ? 0 : 2), 2};
  const Bytes bitmaps = glyphs(256);
  bytes.insert(bytes.end(), bitmaps.begin(), bitmaps.end());
  for (const uint16_t entry : table) {
    bytes.push_back(static_cast<unsigned char>(entry));
    bytes.push_back(static_cast<unsigned char>(entry >> 8));
  }
  return bytes;
}

// The glyph `utf8`'s first character draws as: the index of its one pixel (row × 8 + column).
int drawn(const DrawingPixelFont& font, const std::string& utf8) {
  DrawingFrame frame(8, 2);
  font.draw(frame, 0, 0, utf8.substr(0, 1), 2, 0xFFFFFFFF);
  int found = -1;
  for (size_t i = 0; i < frame.pixelBuffer.size(); ++i) {
    if (frame.pixelBuffer[i] != 0) {
      EXPECT_EQ(found, -1) << "one pixel only";
      found = static_cast<int>(i);
    }
  }
  return found;
}

int pixelOf(int glyph) {
  return (glyph % 2) * 8 + glyph % 8;
}

TEST(PixelFont, EachVersionsTableNamesTheGlyphs) {
  // Glyph 0 is A (then a sequence, A with B combined, which names nothing), glyph 1 is B and
  // U+FFFD, glyph 2 is C; an entry past the last glyph's is ignored.
  const Bytes table2 = {'A',  0xFE, 'A',  'B', 0xFF, 'B', 0xEF,
                        0xBF, 0xBD, 0xFF, 'C', 0xFF, 'D', 0xFF};
  const std::vector<uint16_t> table1 = [] {
    std::vector<uint16_t> entries = {'A', 0xFFFE, 'A',    'B', 0xFFFF,
                                     'B', 0xFFFD, 0xFFFF, 'C', 0xFFFF};
    for (int glyph = 3; glyph < 256; ++glyph) entries.push_back(0xFFFF);
    entries.push_back('D');
    entries.push_back(0xFFFF);
    return entries;
  }();
  for (const Bytes& file : {version2(3, table2), version1(table1)}) {
    const DrawingPixelFont font("test", {{file.data(), file.size()}});
    EXPECT_EQ(drawn(font, "A"), pixelOf(0));
    EXPECT_EQ(drawn(font, "B"), pixelOf(1));
    EXPECT_EQ(drawn(font, "C"), pixelOf(2));
    EXPECT_EQ(drawn(font, "D"), pixelOf(1)) << "not in the font: the replacement";
    EXPECT_EQ(drawn(font, "\xFF"), pixelOf(1)) << "a malformed byte: the replacement";
  }
}

TEST(PixelFont, WithoutATableGlyphIIsCharacterI) {
  const Bytes file = version2(128, {});
  const DrawingPixelFont font("test", {{file.data(), file.size()}});
  EXPECT_EQ(drawn(font, "\x05"), pixelOf(5));
  EXPECT_EQ(drawn(font, "A"), pixelOf('A'));
  EXPECT_EQ(font.measure("AB", 2).width, 16);
}

TEST(PixelFont, FacesMayComeInAnyOrder) {
  const Bytes small = version2(128, {});
  const Bytes tall = version2(128, {}, 4, 4);
  for (const bool tallFirst : {false, true}) {
    const std::vector<DrawingFontBytes> files =
        tallFirst ? std::vector<DrawingFontBytes>{{tall.data(), tall.size()},
                                                  {small.data(), small.size()}}
                  : std::vector<DrawingFontBytes>{{small.data(), small.size()},
                                                  {tall.data(), tall.size()}};
    const DrawingPixelFont font("test", files);
    EXPECT_EQ(font.measure("A", 3).height, 2);
    EXPECT_EQ(font.measure("A", 4).height, 4);
    EXPECT_EQ(font.measure("A", 1).height, 2);
    EXPECT_EQ(font.measure("A", 6).height, 6) << "the small face three times";
  }
}

TEST(PixelFont, FilesThatAreNotScreenFontsAreRefused) {
  Bytes noGlyphs = version2(0, {});
  Bytes cutShort = version2(4, {});
  cutShort.resize(cutShort.size() - 1);
  Bytes headerOnly = version2(1, {});
  headerOnly.resize(32);
  Bytes wrongGlyphSize = version2(4, {}, 2, 3);
  Bytes headerPastTheEnd = version2(1, {});
  headerPastTheEnd[8] = 200;
  Bytes version1CutShort = version1({});
  version1CutShort.resize(100);
  const std::string notAFont = "not a PC Screen Font", short_ = "a PC Screen Font cut short";
  const struct {
    Bytes bytes;
    std::string reason;
  } cases[] = {{{}, notAFont},
               {{'n', 'o', 't'}, notAFont},
               {noGlyphs, notAFont},
               {cutShort, short_},
               {headerOnly, short_},
               {wrongGlyphSize, notAFont},
               {headerPastTheEnd, notAFont},
               {version1CutShort, short_},
               {version2(1, {}, 129, 129), notAFont}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    try {
      const DrawingPixelFont font("test", {{cases[i].bytes.data(), cases[i].bytes.size()}});
      ADD_FAILURE() << "not refused";
    } catch (const DrawingTextError& error) {
      EXPECT_EQ(error.reason(), cases[i].reason);
    }
  }
  EXPECT_THROW(DrawingPixelFont("test", {}), DrawingTextError);
  // The most glyphs a face may have is 65536; the tallest glyph is 128 pixels.
  const Bytes most = version2(65536, {}), tooMany = version2(65537, {});
  EXPECT_NO_THROW(DrawingPixelFont("test", {{most.data(), most.size()}}));
  EXPECT_THROW(DrawingPixelFont("test", {{tooMany.data(), tooMany.size()}}), DrawingTextError);
  const Bytes tallest = version2(1, {}, 128, 128);
  EXPECT_EQ(DrawingPixelFont("test", {{tallest.data(), tallest.size()}}).measure("A", 128).height,
            128);
}

// A version 1 table cut short inside an entry: the half entry names nothing, even where the
// bytes given are the start of a larger buffer whose next byte would complete it.
TEST(PixelFont, ATableCutInsideAnEntryEndsThere) {
  Bytes buffer = version1({0xFFFF, 'A', 0xFFFF});
  buffer.push_back('C');  // glyph 2's first entry, cut after its low byte
  buffer.push_back(0);    // past the file's end
  const DrawingPixelFont font("test", {{buffer.data(), buffer.size() - 1}});
  EXPECT_EQ(drawn(font, "A"), pixelOf(1));
  EXPECT_EQ(drawn(font, "C"), pixelOf(0)) << "not in the font: the replacement";
}

// UTF-8 as read for drawing: each whole character one glyph; a malformed sequence (overlong, a
// surrogate, past U+10FFFF, cut short, a stray continuation byte) one replacement a byte.
TEST(PixelFont, EachMalformedByteIsOneReplacement) {
  const Bytes file = version2(128, {});
  const DrawingPixelFont font("test", {{file.data(), file.size()}});
  const struct {
    const char* utf8;
    int glyphs;
  } cases[] = {
      {"A", 1},
      {"\xC2\x80", 1},          // U+0080, the first of two bytes
      {"\xE0\xA0\x80", 1},      // U+0800, the first of three
      {"\xF0\x90\x80\x80", 1},  // U+10000, the first of four
      {"\xC3\xA9", 1},          // U+00E9
      {"\xED\x9F\xBF", 1},      // U+D7FF, the last before the surrogates
      {"\xEE\x80\x80", 1},      // U+E000, the first after them
      {"\xF4\x8F\xBF\xBF", 1},  // U+10FFFF
      {"\xC0\x80", 2},          // overlong
      {"\xE0\x80\x80", 3},      // overlong
      {"\xF0\x80\x80\x80", 4},  // overlong
      {"\xED\xA0\x80", 3},      // U+D800
      {"\xED\xBF\xBF", 3},      // U+DFFF
      {"\xF4\x90\x80\x80", 4},  // past U+10FFFF
      {"\xE2\x82", 2},          // cut short
      {"\x80\x41", 2},          // a stray continuation byte, then A
      {"\xF8\x80", 2},          // no such lead byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(font.measure(c.utf8, 2).width, 8 * c.glyphs);
  }
}

}  // namespace
