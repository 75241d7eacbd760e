// Text on a frame in the built-in fonts and through SDL_ttf: where it lands, how it blends, how it
// looks (a golden picture), and the pixel font's whole pixels against FreeType's drawing of the
// same font's outlines.

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <tuple>

#include "ChildProcess.h"
#include "DrawingFrameComparison.h"
#include "DrawingText.h"
#include "DrawingTextError.h"
#include "DrawingWindow.h"
#include "Golden.h"
#include "GoldenTextScene.h"
#include "TempDir.h"

namespace {

TEST(Text, DrawnPixelsLieInTheMeasuredBox) {
  DrawingText text;
  const struct {
    const char* utf8;
    int size, x, y;
  } cases[] = {{"16.7 ms", 12, 3, 4},     {"Ag|jy_W", 24, 20, 10}, {"Ångström ✓ €", 18, 0, 0},
               {"  spaced  ", 16, 5, 50}, {"g", 40, 90, 40},       {"fi", 8, 100, 80}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    DrawingFrame frame(200, 120);
    const DrawingText::Box measured = text.measure(c.utf8, c.size);
    const DrawingText::Box drawn = text.draw(frame, c.x, c.y, c.utf8, c.size, 0xFFFFFFFF);
    EXPECT_EQ(drawn.width, measured.width);
    EXPECT_EQ(drawn.height, measured.height);
    EXPECT_GT(measured.height, c.size * 9 / 10);
    EXPECT_LT(measured.height, c.size * 2);
    size_t inked = 0;
    for (size_t y = 0; y < frame.height; ++y) {
      for (size_t x = 0; x < frame.width; ++x) {
        if (frame.pixelBuffer[y * frame.width + x] == 0) continue;
        ++inked;
        ASSERT_GE(int(x), c.x) << x << "," << y;
        ASSERT_LT(int(x), c.x + measured.width) << x << "," << y;
        ASSERT_GE(int(y), c.y) << x << "," << y;
        ASSERT_LT(int(y), c.y + measured.height) << x << "," << y;
      }
    }
    EXPECT_GT(inked, size_t(c.size));
  }
  EXPECT_GT(text.measure("wider text", 16).width, text.measure("wide", 16).width);
  EXPECT_EQ(text.measure("x", 0).width, 0);
}

// The same text in white over black shows each pixel's coverage; over a random background the
// text must leave every uncovered pixel exactly as it was and mix the ink into the rest by the
// coverage times the ink's alpha (0xAARRGGBB, as every drawing call takes it): solid ink covers
// fully covered pixels, half-transparent ink half of them, and ink of alpha 0 draws nothing.
TEST(Text, BlendsOverWhatIsThereByCoverageTimesTheInksAlpha) {
  DrawingText text;
  DrawingFrame coverage(160, 40), background(160, 40);
  std::mt19937 random(11);
  for (uint32_t& pixel : background.pixelBuffer) pixel = 0xFF000000u | (random() & 0xFFFFFF);
  text.draw(coverage, 4, 6, "Blend Wg 42", 22, 0xFFFFFFFF);
  for (const uint32_t ink : {0xFF20C0F0u, 0x8020C0F0u, 0x0120C0F0u, 0x0020C0F0u}) {
    SCOPED_TRACE(::testing::Message() << std::hex << ink);
    DrawingFrame drawn = background;
    text.draw(drawn, 4, 6, "Blend Wg 42", 22, ink);
    size_t partial = 0, full = 0, changed = 0;
    for (size_t i = 0; i < drawn.pixelBuffer.size(); ++i) {
      changed += drawn.pixelBuffer[i] != background.pixelBuffer[i];
      const double c = (coverage.pixelBuffer[i] & 0xFF) * (ink >> 24) / 255.0;
      if ((coverage.pixelBuffer[i] & 0xFF) == 0) {
        ASSERT_EQ(drawn.pixelBuffer[i], background.pixelBuffer[i]) << i;
        continue;
      }
      (c == 255 ? full : partial) += 1;
      for (int shift = 0; shift < 24; shift += 8) {
        const double expected = ((ink >> shift & 0xFF) * c +
                                 (background.pixelBuffer[i] >> shift & 0xFF) * (255.0 - c)) /
                                255.0;
        ASSERT_NEAR(double(drawn.pixelBuffer[i] >> shift & 0xFF), expected,
                    ink >> 24 == 0xFF ? 0.51 : 1.01)
            << i;
      }
      ASSERT_EQ(drawn.pixelBuffer[i] >> 24, 0xFFu);
    }
    if (ink >> 24 == 0xFF) {
      EXPECT_GT(full, 50u);
      EXPECT_GT(partial, 50u) << "antialiased edges";
    } else if (ink >> 24 == 0x80) {
      EXPECT_EQ(full, 0u);
      EXPECT_GT(changed, 100u);
    } else if (ink >> 24 == 1) {
      EXPECT_GT(changed, 10u) << "the faintest ink is drawn all the same";
    } else if (ink >> 24 == 0) {
      EXPECT_EQ(changed, 0u);
    }
  }
}

TEST(Text, TextPastTheEdgesIsCutOff) {
  for (const DrawingText::Font font : {DrawingText::Font::sans, DrawingText::Font::pixel}) {
    DrawingText text(font);
    DrawingFrame frame(30, 12);
    for (const auto& [x, y] :
         {std::pair{-20, -8}, std::pair{25, 5}, std::pair{-1000, 2}, std::pair{2, 1000},
          std::pair{-2147483647, -2147483647}, std::pair{2147483600, 2147483600}}) {
      text.draw(frame, x, y, "Cut off", 20, 0xFFFFFFFF);
    }
    size_t inked = 0;
    for (uint32_t pixel : frame.pixelBuffer) inked += pixel != 0;
    EXPECT_GT(inked, 0u);
    DrawingFrame empty;
    text.draw(empty, 0, 0, "nothing", 12, 0xFFFFFFFF);
  }
}

// Text crossing any edge of a view inside a larger frame: inside the view, exactly the pixels the
// text has when drawn whole; outside it, nothing touched (a column or row too many would show).
TEST(Text, TextCrossingAViewsEdgesIsCutExactlyThere) {
  constexpr size_t kLeft = 50, kTop = 10, kWidth = 60, kHeight = 20;
  for (const auto& [font, x, y] :
       {std::tuple{DrawingText::Font::sans, 40, 2}, std::tuple{DrawingText::Font::sans, -15, 2},
        std::tuple{DrawingText::Font::sans, 5, -9}, std::tuple{DrawingText::Font::sans, 5, 12},
        std::tuple{DrawingText::Font::sans, -20, -10}, std::tuple{DrawingText::Font::sans, 35, 10},
        std::tuple{DrawingText::Font::pixel, 40, 2}, std::tuple{DrawingText::Font::pixel, -15, 2},
        std::tuple{DrawingText::Font::pixel, 5, -9}, std::tuple{DrawingText::Font::pixel, 5, 12},
        std::tuple{DrawingText::Font::pixel, -21, -10},
        std::tuple{DrawingText::Font::pixel, 35, 10}}) {
    SCOPED_TRACE(::testing::Message() << "at " << x << "," << y);
    DrawingText text(font);
    DrawingFrame whole(200, 60);
    text.draw(whole, static_cast<int>(kLeft) + x, static_cast<int>(kTop) + y, "Edge", 20,
              0xFFFFFFFF);
    DrawingFrame frame(200, 60);
    text.draw(frame.view().part(kLeft, kTop, kWidth, kHeight), x, y, "Edge", 20, 0xFFFFFFFF);
    size_t inked = 0;
    for (size_t py = 0; py < 60; ++py) {
      for (size_t px = 0; px < 200; ++px) {
        const bool inside = px >= kLeft && px < kLeft + kWidth && py >= kTop && py < kTop + kHeight;
        const uint32_t expected = inside ? whole.getPixelColour(px, py) : 0;
        ASSERT_EQ(frame.getPixelColour(px, py), expected) << px << "," << py;
        inked += expected != 0;
      }
    }
    EXPECT_GT(inked, 0u);  // the text does reach into the view
  }
}

TEST(Text, AFontThatCannotBeOpenedIsAnError) {
  TempDir dir;
  const std::string notAFont = (dir / "notes.ttf").string();
  std::ofstream(notAFont) << "not a font";
  for (const std::string& file : {std::string("/nonexistent/font.ttf"), notAFont}) {
    try {
      DrawingText text(file);
      ADD_FAILURE() << "opened " << file;
    } catch (const DrawingTextError& error) {
      EXPECT_EQ(error.font(), file);
      EXPECT_EQ(std::string(error.what()).rfind(file + ": ", 0), 0u) << error.what();
      EXPECT_FALSE(error.reason().empty());
    }
  }
  DrawingText stillWorks;  // a failed font leaves SDL_ttf usable
  EXPECT_GT(stillWorks.measure("ok", 12).width, 0);
}

// Each DrawingText ends its own use of SDL_ttf, and the pixel font makes none.
TEST(Text, EachTextEndsItsUseOfSdlTtf) {
  ASSERT_EQ(TTF_WasInit(), 0);
  {
    DrawingText pixel(DrawingText::Font::pixel);
    EXPECT_EQ(TTF_WasInit(), 0);
    DrawingText sans, other;
    EXPECT_EQ(TTF_WasInit(), 2);
  }
  EXPECT_EQ(TTF_WasInit(), 0);
}

// The built-in DejaVu Sans is the font Debian's fonts-dejavu-core installs, byte for byte: text
// drawn in it equals text drawn from that file.
TEST(Text, TheBuiltInSansIsDebiansDejaVuSans) {
  const std::string file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << file << " is not installed";
  DrawingText builtIn, fromFile(file);
  DrawingFrame a(300, 40), b(300, 40);
  builtIn.draw(a, 3, 5, "Ångström ✓ 16.7 ms", 21, 0xFFFFFFFF);
  fromFile.draw(b, 3, 5, "Ångström ✓ 16.7 ms", 21, 0xFFFFFFFF);
  EXPECT_EQ(a.pixelBuffer, b.pixelBuffer);
}

// The fonts' bytes are linked into a program that draws text, and into no other.
TEST(Text, OnlyAProgramThatDrawsTextCarriesTheFonts) {
  SKIP_WITHOUT_LINUX_TOOLS();
  for (const auto& [program, drawsText] :
       {std::pair{std::filesystem::read_symlink("/proc/self/exe").string(), true},
        std::pair{std::string(TEXTLESS_PROGRAM), false}}) {
    SCOPED_TRACE(program);
    const ChildResult symbols = runChild({"nm", "-C", program});
    ASSERT_EQ(symbols.exitStatus, 0) << symbols.err;
    for (const char* font : {"DrawingBuiltInFonts::sans(", "DrawingBuiltInFonts::pixel("}) {
      EXPECT_EQ(symbols.out.find(font) != std::string::npos, drawsText) << font;
    }
  }
}

// Spleen's fonts-spleen package also holds each size as outlines on its pixel grid: FreeType
// draws those to exactly the built-in pixel font's pixels, box and all; and twice the tallest
// size is each of its pixels doubled.
TEST(Text, ThePixelFontIsSpleensGlyphsInWholePixels) {
  std::string ascii;
  for (char c = ' '; c <= '~'; ++c) ascii += c;
  const std::string lines[] = {ascii.substr(0, 40), ascii.substr(40, 40), ascii.substr(80),
                               "¡£§«°±µ»¿ÄÅÆÇÉÑÖ×ØÜßàäåæçéñö÷øüÿ€"};
  const struct {
    int size;
    const char* outlines;
  } cases[] = {{16, "spleen-8x16.otf"}, {32, "spleen-16x32.otf"}};
  DrawingText pixel(DrawingText::Font::pixel);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string file = std::string("/usr/share/fonts/opentype/spleen/") + c.outlines;
    if (!std::filesystem::exists(file)) GTEST_SKIP() << file << " is not installed";
    DrawingText outlines(file);
    for (const std::string& part : lines) {
      DrawingFrame expected(1400, 70), drawn(1400, 70);
      const DrawingText::Box expectedBox = outlines.draw(expected, 2, 1, part, c.size, 0xFFFFFFFF);
      const DrawingText::Box box = pixel.draw(drawn, 2, 1, part, c.size, 0xFFFFFFFF);
      EXPECT_EQ(box.width, expectedBox.width);
      EXPECT_EQ(box.height, expectedBox.height);
      size_t differing = 0;
      for (size_t i = 0; i < drawn.pixelBuffer.size(); ++i) {
        differing += drawn.pixelBuffer[i] != expected.pixelBuffer[i];
      }
      EXPECT_EQ(differing, 0u) << part;
      if (c.size != 32) continue;
      DrawingFrame doubled(2800, 140);
      EXPECT_EQ(pixel.draw(doubled, 4, 2, part, 2 * c.size, 0xFFFFFFFF).height, 2 * box.height);
      for (size_t y = 0; y < doubled.height; ++y) {
        for (size_t x = 0; x < doubled.width; ++x) {
          ASSERT_EQ(doubled.getPixelColour(x, y), drawn.getPixelColour(x / 2, y / 2))
              << x << "," << y;
        }
      }
    }
  }
}

// Every size draws glyph pixels as whole blocks of the ink over what is there and changes nothing
// else: the tallest of the five sizes that fits, as many times as it fits, and a character the
// font lacks (or a malformed byte) one glyph wide.
TEST(Text, ThePixelFontsSizesAreWholeBlocksOfInk) {
  // The size asked for, the glyphs' width and height it draws, and the scale of their pixels.
  const struct {
    int size, glyphWidth, height, scale;
  } cases[] = {{1, 5, 8, 1},    {7, 5, 8, 1},    {8, 5, 8, 1},    {11, 5, 8, 1},
               {12, 6, 12, 1},  {15, 6, 12, 1},  {16, 8, 16, 1},  {23, 8, 16, 1},
               {24, 12, 24, 1}, {31, 12, 24, 1}, {32, 16, 32, 1}, {47, 25, 40, 5},
               {48, 24, 48, 2}, {63, 30, 60, 5}, {64, 32, 64, 2}, {100, 48, 96, 3}};
  DrawingText text(DrawingText::Font::pixel);
  EXPECT_EQ(text.measure("x", 0).width, 0);
  EXPECT_EQ(text.measure("x", -3).height, 0);
  std::mt19937 random(5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string utf8 = "Ag ✓\xFF!";  // ✓ is not in the font
    const DrawingText::Box box = text.measure(utf8, c.size);
    EXPECT_EQ(box.width, 6 * c.glyphWidth);
    EXPECT_EQ(box.height, c.height);
    DrawingFrame mask(300, 100), background(300, 100);
    for (uint32_t& pixel : background.pixelBuffer) pixel = 0xFF000000u | (random() & 0xFFFFFF);
    text.draw(mask, 1, 2, utf8, c.size, 0xFFFFFFFF);
    for (const uint32_t ink : {0xFF20C0F0u, 0x8020C0F0u, 0x0020C0F0u}) {
      DrawingFrame drawn = background;
      EXPECT_EQ(text.draw(drawn, 1, 2, utf8, c.size, ink).width, box.width);
      for (size_t i = 0; i < drawn.pixelBuffer.size(); ++i) {
        const uint32_t under = background.pixelBuffer[i];
        if (mask.pixelBuffer[i] == 0 || ink >> 24 == 0) {
          ASSERT_EQ(drawn.pixelBuffer[i], under) << i;
          continue;
        }
        ASSERT_EQ(mask.pixelBuffer[i], 0xFFFFFFFFu) << "ink or nothing, at " << i;
        const double a = (ink >> 24) / 255.0;
        for (int shift = 0; shift < 24; shift += 8) {
          ASSERT_NEAR(double(drawn.pixelBuffer[i] >> shift & 0xFF),
                      (ink >> shift & 0xFF) * a + (under >> shift & 0xFF) * (1 - a), 0.51)
              << i;
        }
      }
    }
    // The ink lies in the box, and the glyphs' pixels are blocks of the size's scale.
    size_t inked = 0;
    for (size_t y = 0; y < mask.height; ++y) {
      for (size_t x = 0; x < mask.width; ++x) {
        const uint32_t pixel = mask.getPixelColour(x, y);
        if (x >= 1 && y >= 2) {
          const size_t blockX = 1 + (x - 1) / c.scale * c.scale;
          const size_t blockY = 2 + (y - 2) / c.scale * c.scale;
          ASSERT_EQ(pixel, mask.getPixelColour(blockX, blockY)) << x << "," << y;
        }
        if (pixel == 0) continue;
        ++inked;
        ASSERT_TRUE(x >= 1 && x < 1 + size_t(box.width) && y >= 2 && y < 2 + size_t(box.height))
            << x << "," << y;
      }
    }
    EXPECT_GT(inked, size_t(4 * c.height));
  }
}

// One line of text at two sizes over a gradient, against the picture kept in tests/golden (a
// small tolerance: a newer FreeType may move an edge's coverage a little).
TEST(Text, GoldenPictureOfOneString) {
  expectGolden(goldenTextScene(), "text.png", 24, 40);
}

TEST(Text, DrawsIntoTheWindowsFrame) {
  DrawingWindow window(120, 30, false);
  DrawingFrame frame(120, 30);
  DrawingText text;
  text.draw(window, 2, 2, "window", 16, 0xFFFF8000);
  text.draw(frame, 2, 2, "window", 16, 0xFFFF8000);
  EXPECT_EQ(window.pixelBuffer, frame.pixelBuffer);
  EXPECT_NE(frame.pixelBuffer, std::vector<uint32_t>(frame.pixelBuffer.size(), 0));
}

}  // namespace
