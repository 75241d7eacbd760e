#pragma once

// Text on a frame: one line of UTF-8 in a TrueType font (through SDL_ttf), antialiased and
// blended over the pixels already there, at a pixel position, a size in pixels and a colour.
// measure gives the box a string will take before it is drawn. By default the font is DejaVu
// Sans from Debian's fonts-dejavu-core. A DrawingText is used from one thread at a time.

#include <SDL_ttf.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "DrawingPixelView.h"

class DrawingText {
 public:
  static constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

  // The box a line of text takes: its advance width and the font's line height, in pixels.
  struct Box {
    int width = 0;
    int height = 0;
  };

  // Opens the font file (TrueType or OpenType). Throws DrawingTextError naming the file and the
  // reason when it cannot.
  explicit DrawingText(const std::string& fontFile = kDefaultFont);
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
  std::string fontFile_;
  TTF_Font* font_ = nullptr;
  int size_ = 0;

  bool useSize(int size);
};
