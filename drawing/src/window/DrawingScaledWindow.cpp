// The scaled window: its size, the letterboxed placement and enlarging the frame into it.

#include "DrawingScaledWindow.h"

#include "DrawingImageSize.h"
#include "DrawingPlatform.h"
#include "DrawingSdlStart.h"
#include "DrawingUsageError.h"
#include "DrawingVideoDriver.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

size_t checkedPixelCount(int width, int height, int scale) {
  const size_t count = DrawingImageSize::windowPixelCount("DrawingScaledWindow", width, height);
  if (scale < 0) {
    DrawingUsageError::reject("DrawingScaledWindow",
                              "scale " + std::to_string(scale) + " is not allowed",
                              DrawingError::Code::badArgument);
  }
  return count;
}

// The largest whole scale at which a width × height frame fits the first display's usable area,
// given `density` drawable pixels to a window coordinate; at least 1.
int largestFittingScale(int width, int height, float density) {
  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || width == 0 || height == 0) return 1;
  const int across = static_cast<int>(static_cast<float>(usable.w) * density) / width;
  const int down = static_cast<int>(static_cast<float>(usable.h) * density) / height;
  return std::max(1, std::min(across, down));
}

// The window size, in window coordinates, that shows `pixels` drawable pixels at `density`.
int windowSizeFor(long long pixels, float density) {
  return static_cast<int>(std::min<long long>(
      INT_MAX, static_cast<long long>(static_cast<float>(pixels) / density + 0.999f)));
}

}  // namespace

DrawingScaledWindow::DrawingScaledWindow(int w, int h, int requestedScale) {
  pixelBuffer.assign(checkedPixelCount(w, h, requestedScale), 0);
  width = static_cast<size_t>(w);
  height = static_cast<size_t>(h);
  DrawingSdlStart::video();
  // The window opens (hidden) at its final size, as the display's pixel density is expected to be
  // (1); a display with another density shows up in the renderer's output size, and the window is
  // then made again at the right size. (On Wayland SDL's software renderer draws in the
  // compositor's logical pixels, which an output scale of 2 doubles: density 1 there, blocks of
  // 2 × scale output pixels, still exact.) It is never resized once made: some compositors keep the
  // size of the first frame they were shown.
  float density = 1.0f;
  // Hidden until its size is known to be right, where the platform lets a window open hidden.
  const Uint32 opensHidden = DrawingPlatform::windowsMayOpenHidden() ? SDL_WINDOW_HIDDEN : 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    openedScale = requestedScale > 0 ? requestedScale : largestFittingScale(w, h, density);
    const int windowWidth = windowSizeFor(static_cast<long long>(w) * openedScale, density);
    const int windowHeight = windowSizeFor(static_cast<long long>(h) * openedScale, density);
    if (window != nullptr) {
      SDL_DestroyRenderer(renderer);
      SDL_DestroyWindow(window);
    }
    window = DrawingSdlStart::window(
        SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(windowWidth, 1),
        std::max(windowHeight, 1),
        SDL_WINDOW_OPENGL | opensHidden | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    renderer = DrawingSdlStart::renderer(window);
    int drawableWidth = 0, drawableHeight = 0, createdWidth = 0, createdHeight = 0;
    SDL_GetWindowSize(window, &createdWidth, &createdHeight);
    SDL_GetRendererOutputSize(renderer, &drawableWidth, &drawableHeight);
    const float measured =
        createdWidth > 0 && drawableWidth > createdWidth
            ? static_cast<float>(drawableWidth) / static_cast<float>(createdWidth)
            : 1.0f;
    if (measured == density) break;
    density = measured;
  }

  // Letterboxing and the mapping of mouse positions to frame pixels are SDL's own, through the
  // renderer's logical size; integer scaling keeps every frame pixel the same square block.
  SDL_RenderSetLogicalSize(renderer, w, h);
  SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
  texture = DrawingSdlStart::texture(renderer, w, h);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  // Straight into the window's surface only on the drivers this is measured and tested on;
  // elsewhere (Windows, the browser) the frame goes through the texture as it always has.
  directToSurface = DrawingVideoDriver::takesFrameInSurface(SDL_GetCurrentVideoDriver());
  SDL_ShowWindow(window);
}

namespace {

// Words of the frame as a window surface of `format` holds them: the surface's own layout when it
// is the frame's (alpha kept) or the frame's without alpha (alpha dropped, as SDL's copy does);
// 0 for layouts the frame is not written into directly.
uint32_t directMask(Uint32 format) {
  if (format == SDL_PIXELFORMAT_ARGB8888) return 0xFFFFFFFFu;
  if (format == SDL_PIXELFORMAT_RGB888) return 0x00FFFFFFu;
  return 0;
}

}  // namespace

void DrawingScaledWindow::showFrame() {
  // A page enlarges the canvas's frame pixels to the window's size, block by block.
  if (DrawingPlatform::presentInPage(window, pixelBuffer.data(), pixelBuffer.size(), width,
                                     height)) {
    return;
  }
  float scaleX = 1.0f, scaleY = 1.0f;
  SDL_RenderGetScale(renderer, &scaleX, &scaleY);
  const int shownScale = static_cast<int>(scaleX);
  if (shownScale <= 1) {
    DrawingWindow::showFrame();  // at scale 1, the window's own path
    return;
  }
  // The software renderer draws into the window's surface, and presenting puts that surface on
  // the screen: so the frame is enlarged straight into it, block by block, where SDL's logical
  // size places it (centred, the bars black), and presented. One pass over the window's pixels:
  // the display server's copy is the only other.
  SDL_Surface* surface = directToSurface ? SDL_GetWindowSurface(window) : nullptr;
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  const uint32_t mask = surface != nullptr ? directMask(surface->format->format) : 0;
  const int left = surface != nullptr ? (surface->w - w * shownScale) / 2 : -1;
  const int top = surface != nullptr ? (surface->h - h * shownScale) / 2 : -1;
  if (mask == 0 || left < 0 || top < 0 || SDL_MUSTLOCK(surface)) {
    showThroughTexture(shownScale);
    return;
  }
  const size_t pitch = static_cast<size_t>(surface->pitch);
  const size_t surfaceWidth = static_cast<size_t>(surface->w);
  const size_t blockWidth = static_cast<size_t>(shownScale);
  const size_t leftBar = static_cast<size_t>(left);
  const size_t shownWidth = width * blockWidth;
  const size_t rightBar = surfaceWidth - leftBar - shownWidth;
  auto* rows = static_cast<unsigned char*>(surface->pixels);
  const auto blankRows = [&](size_t first, size_t count) {
    for (size_t row = first; row < first + count; ++row) {
      std::memset(rows + row * pitch, 0, surfaceWidth * sizeof(uint32_t));
    }
  };
  blankRows(0, static_cast<size_t>(top));
  for (size_t y = 0; y < height; ++y) {
    unsigned char* firstRow = rows + (static_cast<size_t>(top) + y * blockWidth) * pitch;
    auto* line = reinterpret_cast<uint32_t*>(firstRow);
    std::fill_n(line, leftBar, 0u);
    uint32_t* blocks = line + leftBar;
    const uint32_t* source = pixelBuffer.data() + y * width;
    for (size_t x = 0; x < width; ++x) {
      std::fill_n(blocks + x * blockWidth, blockWidth, source[x] & mask);
    }
    std::fill_n(blocks + shownWidth, rightBar, 0u);
    for (size_t copy = 1; copy < blockWidth; ++copy) {
      std::memcpy(firstRow + copy * pitch, firstRow, surfaceWidth * sizeof(uint32_t));
    }
  }
  const size_t shownRows = static_cast<size_t>(top) + height * blockWidth;
  blankRows(shownRows, static_cast<size_t>(surface->h) - shownRows);
  SDL_RenderPresent(renderer);
}

void DrawingScaledWindow::showThroughTexture(int shownScale) {
  // SDL's own stretching steps through the source in fixed point and puts some block edges a
  // screen pixel late at large scales; so the frame is enlarged here, block by block, into a
  // texture of the shown size, which SDL then copies one to one.
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  if (shownScale != scaledTextureScale) {
    if (scaledTexture != nullptr) SDL_DestroyTexture(scaledTexture);
    scaledTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, w * shownScale, h * shownScale);
    scaledTextureScale = shownScale;
  }
  void* locked = nullptr;
  int pitch = 0;
  if (scaledTexture == nullptr || SDL_LockTexture(scaledTexture, nullptr, &locked, &pitch) != 0) {
    DrawingWindow::showFrame();  // when SDL cannot give the texture
    return;
  }
  const size_t blockWidth = static_cast<size_t>(shownScale);
  const size_t rowBytes = width * blockWidth * sizeof(uint32_t);
  auto* rows = static_cast<unsigned char*>(locked);
  for (size_t y = 0; y < height; ++y) {
    auto* first = reinterpret_cast<uint32_t*>(rows);
    const uint32_t* source = pixelBuffer.data() + y * width;
    for (size_t x = 0; x < width; ++x) std::fill_n(first + x * blockWidth, blockWidth, source[x]);
    for (size_t copy = 1; copy < blockWidth; ++copy) {
      std::memcpy(rows + copy * static_cast<size_t>(pitch), first, rowBytes);
    }
    rows += blockWidth * static_cast<size_t>(pitch);
  }
  SDL_UnlockTexture(scaledTexture);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, scaledTexture, nullptr, nullptr);
  SDL_RenderPresent(renderer);
}
