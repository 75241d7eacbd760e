#pragma once

// A bitmap font drawn in whole pixels: glyphs of PC Screen Font files (version 1 or 2, with their
// table of Unicode characters), one file a size. A size in pixels picks the tallest of the
// font's sizes that fits and scales it by the whole number of times it fits, so every glyph
// pixel is a block of whole frame pixels in the ink's colour, and nothing else changes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "DrawingBuiltInFonts.h"
#include "DrawingPixelView.h"

class DrawingPixelFont {
 public:
  // The font's sizes, one file each, in any order. Throws DrawingTextError (naming `name`) for
  // none or for a file that is not a PC Screen Font.
  DrawingPixelFont(const std::string& name, const std::vector<DrawingFontBytes>& files);

  struct Box {
    int width = 0;
    int height = 0;
  };
  // The box `utf8` takes at `size`: the glyphs' advance and the line's height in frame pixels,
  // an empty box for a size below 1.
  Box measure(const std::string& utf8, int size) const;
  // Draws `utf8` with its box's top-left corner at (x, y), each glyph pixel blended over what is
  // there by the colour's alpha, cut at the view's edges.
  Box draw(const DrawingPixelView& target, int x, int y, const std::string& utf8, int size,
           uint32_t colour) const;

 private:
  struct Face {
    int width = 0, height = 0, rowBytes = 0, glyphBytes = 0;
    const unsigned char* glyphs = nullptr;
    size_t glyphCount = 0;
    std::unordered_map<char32_t, size_t> glyphOf;
    size_t replacement = 0;  // for a character the font does not have
  };
  // The face a size uses and the whole number of frame pixels each of its pixels takes.
  const Face& faceFor(int size, int& scale) const;
  size_t glyph(const Face& face, char32_t character) const;
  static std::vector<char32_t> characters(const std::string& utf8);

  std::vector<Face> faces_;  // shortest first
};
