#include "DrawingScaledWindow.h"

#include "DrawingImageFile.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string>

namespace {

size_t checkedPixelCount(int width, int height, int scale) {
  const size_t count = DrawingImageFile::framePixelCount("DrawingScaledWindow", width, height);
  if (scale < 0) {
    throw std::invalid_argument("DrawingScaledWindow: scale " + std::to_string(scale) +
                                " is not allowed");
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

}  // namespace

DrawingScaledWindow::DrawingScaledWindow(int w, int h, int requestedScale) {
  pixelBuffer.assign(checkedPixelCount(w, h, requestedScale), 0);
  width = static_cast<size_t>(w);
  height = static_cast<size_t>(h);
  if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) != 0) {
    printMessageAndQuit("Could not initialise SDL: ", SDL_GetError());
  }
  // Opened hidden at the frame's size, so the pixel density of the display can be read from
  // the renderer before the real size is chosen; shown once it has it.
  window = SDL_CreateWindow(
      "RASTERPAD", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(w, 1), std::max(h, 1),
      SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window == nullptr) printMessageAndQuit("Could not set video mode: ", SDL_GetError());
  renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer == nullptr) printMessageAndQuit("Could not create renderer: ", SDL_GetError());
  int drawableWidth = 0, drawableHeight = 0, windowWidth = 0, windowHeight = 0;
  SDL_GetWindowSize(window, &windowWidth, &windowHeight);
  SDL_GetRendererOutputSize(renderer, &drawableWidth, &drawableHeight);
  const float density = windowWidth > 0 && drawableWidth > windowWidth
                            ? static_cast<float>(drawableWidth) / static_cast<float>(windowWidth)
                            : 1.0f;
  openedScale = requestedScale > 0 ? requestedScale : largestFittingScale(w, h, density);

  // Letterboxing and the mapping of mouse positions to frame pixels are SDL's own, through the
  // renderer's logical size; integer scaling keeps every frame pixel the same square block.
  SDL_RenderSetLogicalSize(renderer, w, h);
  SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
  texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
  if (texture == nullptr) printMessageAndQuit("Could not allocate texture: ", SDL_GetError());
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);

  const auto toWindow = [density](long long pixels) {
    return static_cast<int>(std::min<long long>(
        INT_MAX, static_cast<long long>(static_cast<float>(pixels) / density + 0.999f)));
  };
  SDL_SetWindowSize(window, toWindow(static_cast<long long>(w) * openedScale),
                    toWindow(static_cast<long long>(h) * openedScale));
  SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  SDL_ShowWindow(window);
}
