// Opening fonts, measuring and drawing text through SDL_ttf (or the pixel font), blended onto a
// view.

#include "DrawingText.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "DrawingBlend.h"
#include "DrawingBuiltInFonts.h"
#include "DrawingPixelFont.h"
#include "DrawingTextError.h"

namespace {

constexpr int kOpeningSize = 16;

struct SurfaceFree {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

}  // namespace

// An open SDL_ttf font at its current size. SDL_ttf counts its users: each font starts it and
// ends its own use of it.
class DrawingText::TrueTypeFont {
 public:
  // From `file` (closed here whatever happens), or from the file named when it is null.
  TrueTypeFont(const std::string& name, SDL_RWops* file) : name_(name) {
    if (TTF_Init() != 0) {
      if (file != nullptr) SDL_RWclose(file);
      throw DrawingTextError(name_, TTF_GetError());
    }
    font_ = file != nullptr ? TTF_OpenFontRW(file, 1, kOpeningSize)
                            : TTF_OpenFont(name_.c_str(), kOpeningSize);
    if (font_ == nullptr) {
      const std::string reason = TTF_GetError();
      TTF_Quit();
      throw DrawingTextError(name_, reason);
    }
  }
  ~TrueTypeFont() {
    TTF_CloseFont(font_);
    TTF_Quit();
  }
  TrueTypeFont(const TrueTypeFont&) = delete;
  TrueTypeFont& operator=(const TrueTypeFont&) = delete;

  // The font at `size` pixels; null for a size below 1.
  TTF_Font* at(int size) {
    if (size < 1) return nullptr;
    if (size != size_) {
      if (TTF_SetFontSize(font_, size) != 0) {
        throw DrawingTextError(name_, TTF_GetError(), DrawingError::Code::unsupported);
      }
      size_ = size;
    }
    return font_;
  }

 private:
  std::string name_;
  TTF_Font* font_ = nullptr;
  int size_ = kOpeningSize;
};

DrawingText::DrawingText(Font font) {
  if (font == Font::pixel) {
    std::vector<DrawingFontBytes> sizes;
    for (size_t i = 0; DrawingBuiltInFonts::pixel(i).data != nullptr; ++i) {
      sizes.push_back(DrawingBuiltInFonts::pixel(i));
    }
    fontFile_ = "Spleen (built in)";
    pixelFont_ = std::make_unique<DrawingPixelFont>(fontFile_, sizes);
    return;
  }
  fontFile_ = "DejaVu Sans (built in)";
  const DrawingFontBytes sans = DrawingBuiltInFonts::sans(0);
  // SDL reads the bytes where they lie, for as long as the font is open.
  trueType_ = std::make_unique<TrueTypeFont>(
      fontFile_,
      SDL_RWFromConstMem(sans.data, static_cast<int>(std::min<size_t>(sans.size, INT_MAX))));
}

DrawingText::DrawingText(const std::string& fontFile)
    : fontFile_(fontFile), trueType_(std::make_unique<TrueTypeFont>(fontFile, nullptr)) {}

DrawingText::~DrawingText() = default;

DrawingText::Box DrawingText::measure(const std::string& utf8, int size) {
  if (pixelFont_) {
    const DrawingPixelFont::Box box = pixelFont_->measure(utf8, size);
    return {box.width, box.height};
  }
  Box box;
  TTF_Font* font = trueType_->at(size);
  if (font == nullptr) return box;
  if (TTF_SizeUTF8(font, utf8.c_str(), &box.width, &box.height) != 0) return Box();
  return box;
}

DrawingText::Box DrawingText::draw(const DrawingPixelView& target, int x, int y,
                                   const std::string& utf8, int size, uint32_t colour) {
  if (pixelFont_) {
    const DrawingPixelFont::Box box = pixelFont_->draw(target, x, y, utf8, size, colour);
    return {box.width, box.height};
  }
  const Box box = measure(utf8, size);
  const uint32_t inkAlpha = colour >> 24;
  if (box.width == 0 || utf8.empty() || target.empty() || inkAlpha == 0) return box;
  // Blended rendering gives a new ARGB8888 surface (never run-length encoded, so never locked)
  // whose alpha is the glyphs' coverage; only that is read, so the ink's own colour is no matter.
  std::unique_ptr<SDL_Surface, SurfaceFree> surface(
      TTF_RenderUTF8_Blended(trueType_->at(size), utf8.c_str(), SDL_Color{255, 255, 255, 255}));
  if (!surface) throw DrawingTextError(fontFile_, TTF_GetError(), DrawingError::Code::malformed);
  const auto* rows = static_cast<const unsigned char*>(surface->pixels);
  const long left = std::max<long>(0, -static_cast<long>(x));
  const long top = std::max<long>(0, -static_cast<long>(y));
  const long right = std::min<long>(surface->w, static_cast<long>(target.width) - x);
  const long bottom = std::min<long>(surface->h, static_cast<long>(target.height) - y);
  for (long row = top; row < bottom; ++row) {
    const auto* source = reinterpret_cast<const uint32_t*>(rows + row * surface->pitch);
    uint32_t* line = target.row(static_cast<size_t>(y + row)) + x;
    for (long column = left; column < right; ++column) {
      // The glyph's coverage, and the colour over the pixel by its alpha times that.
      const uint32_t coverage = source[column] >> 24;
      if (coverage != 0) {
        line[column] =
            DrawingBlend::over(line[column], colour, static_cast<float>(coverage) / 255.0f);
      }
    }
  }
  return box;
}
