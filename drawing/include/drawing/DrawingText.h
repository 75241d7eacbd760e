#pragma once

// Text on a frame: one line of UTF-8 blended over the pixels already there, at a pixel position,
// a size in pixels and a colour, in a font built into the library or a TrueType or OpenType font
// file (through SDL_ttf). measure gives the box a string will take before it is drawn. A
// DrawingText is used from one thread at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "DrawingPixelView.h"

class DrawingPixelFont;

class DrawingText {
 public:
  // The fonts built into the library (no file is read for them):
  enum class Font {
    // DejaVu Sans, antialiased at any size.
    sans,
    // Spleen, a bitmap font drawn in whole pixels of the ink's colour and nothing between, for
    // small text that stays crisp when the frame is shown scaled by a whole number. Its glyphs
    // are 8, 12, 16, 24 and 32 pixels tall (5, 6, 8, 12 and 16 wide); a size draws the tallest
    // line that one of these, each pixel a block of whole frame pixels, makes within it, with
    // the tallest glyphs that make it: 11 draws the 8-pixel glyphs as they are, 48 the 24-pixel
    // ones doubled, 44 the 8-pixel ones five times (40 pixels); below 8, the 8-pixel ones.
    pixel,
  };

  // The box a line of text takes: its advance width and the font's line height, in pixels.
  struct Box {
    int width = 0;
    int height = 0;
  };

  // Text in a built-in font; DejaVu Sans by default.
  explicit DrawingText(Font font = Font::sans);
  // Opens the font file (TrueType or OpenType). Throws DrawingTextError naming the file and the
  // reason when it cannot.
  explicit DrawingText(const std::string& fontFile);
  ~DrawingText();
  DrawingText(const DrawingText&) = delete;
  DrawingText& operator=(const DrawingText&) = delete;

  // The box `utf8` takes at `size` pixels (the height of the font's em); an empty box for a
  // size below 1.
  Box measure(const std::string& utf8, int size);
  // Draws `utf8` with its box's top-left corner at (x, y), in `colour`, 0xAARRGGBB as in every
  // other drawing call: each pixel is covered by the colour as far as the glyph covers it, times
  // the colour's alpha (0xFF: solid ink; 0x80: half as much; 0x00: nothing drawn), blended over
  // what is there. What falls outside the view (a window or a frame, passed as it is) is cut
  // off. Returns the box, as measure does.
  Box draw(const DrawingPixelView& target, int x, int y, const std::string& utf8, int size,
           uint32_t colour);

 private:
  class TrueTypeFont;  // an SDL_ttf font, kept out of this header

  std::string fontFile_;
  std::unique_ptr<TrueTypeFont> trueType_;  // or, for the pixel font:
  std::unique_ptr<DrawingPixelFont> pixelFont_;
};
