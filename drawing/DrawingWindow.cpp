#include "DrawingWindow.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>

namespace {

// The pixel count of a width × height frame. Formed in 64 bits so that neither a product of two
// negatives nor an overflowing product can pass for a small, valid size.
size_t checkedPixelCount(int width, int height) {
  const long long count = static_cast<long long>(width) * height;
  if (width < 0 || height < 0 || count > INT_MAX) {
    throw std::length_error("DrawingWindow: frame of " + std::to_string(width) + " x " +
                            std::to_string(height) + " pixels is not allowed");
  }
  return static_cast<size_t>(count);
}

// True when the frame can be saved as it stands: width × height pixels are exactly what the
// buffer holds (the fields are public and could disagree), and a row's byte count fits the int
// pitch SDL takes.
bool isSavable(size_t width, size_t height, size_t pixels) {
  if (width != 0 && height > SIZE_MAX / width) return false;
  return width * height == pixels && width <= static_cast<size_t>(INT_MAX) / 4 &&
         height <= static_cast<size_t>(INT_MAX);
}

}  // namespace

DrawingWindow::DrawingWindow(int w, int h, bool fullScreen)
    : width(static_cast<size_t>(w)),
      height(static_cast<size_t>(h)),
      pixelBuffer(checkedPixelCount(w, h), 0) {
  if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) != 0) {
    printMessageAndQuit("Could not initialise SDL: ", SDL_GetError());
  }
  const Uint32 flags =
      fullScreen ? SDL_WINDOW_OPENGL | SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_OPENGL;
  window =
      SDL_CreateWindow("RASTERPAD", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h, flags);
  if (window == nullptr) printMessageAndQuit("Could not set video mode: ", SDL_GetError());
  renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer == nullptr) printMessageAndQuit("Could not create renderer: ", SDL_GetError());
  // SDL reads the scale-quality hint when a texture is created, so it is set before that.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_RenderSetLogicalSize(renderer, w, h);
  texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
  if (texture == nullptr) printMessageAndQuit("Could not allocate texture: ", SDL_GetError());
}

void DrawingWindow::renderFrame() {
  SDL_UpdateTexture(texture, nullptr, pixelBuffer.data(), static_cast<int>(width * 4));
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  SDL_RenderPresent(renderer);
}

bool DrawingWindow::pollForInputEvents(SDL_Event& event) {
  if (SDL_PollEvent(&event) == 0) return false;
  // A window manager's close arrives as a window-close event ahead of SDL_QUIT, so that event
  // quits too: otherwise the quit behind it would be dropped with the rest of the queue.
  if (event.type == SDL_QUIT ||
      (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) ||
      (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE)) {
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    printMessageAndQuit("Exiting", nullptr);
  }
  // Only the first pending event is handed over; the rest of the queue is dropped unexamined.
  SDL_Event discarded;
  while (SDL_PollEvent(&discarded) != 0) {
  }
  return true;
}

void DrawingWindow::clearPixels() {
  std::fill(pixelBuffer.begin(), pixelBuffer.end(), 0u);
}

void DrawingWindow::reportOutOfRange(size_t x, size_t y) {
  std::cout << x << "," << y << " not on visible screen area" << std::endl;
}

bool DrawingWindow::savePPM(const std::string& filename) const {
  if (!isSavable(width, height, pixelBuffer.size())) return false;
  std::ofstream out(filename, std::ios::out | std::ios::binary);
  if (!out) return false;
  out << "P6\n"
      << width << " " << height << "\n"
      << "255\n";

  // Pixels are converted to red, green, blue triples through a bounded staging buffer, so the
  // raster goes out in large writes without an image-sized copy of the frame.
  constexpr size_t kPixelsPerChunk = 64 * 1024 / 3;
  std::array<char, kPixelsPerChunk * 3> staging;
  const size_t count = width * height;
  for (size_t start = 0; start < count && out; start += kPixelsPerChunk) {
    const size_t end = std::min(count, start + kPixelsPerChunk);
    char* dst = staging.data();
    for (size_t i = start; i < end; ++i) {
      const uint32_t pixel = pixelBuffer[i];
      *dst++ = static_cast<char>(pixel >> 16);
      *dst++ = static_cast<char>(pixel >> 8);
      *dst++ = static_cast<char>(pixel);
    }
    out.write(staging.data(), dst - staging.data());
  }
  out.close();
  return !out.fail();
}

bool DrawingWindow::saveBMP(const std::string& filename) const {
  // The surface is laid over the frame's own memory (SDL only reads it here); it is made before
  // the file is opened, so a surface failure leaves any existing file untouched.
  if (!isSavable(width, height, pixelBuffer.size())) return false;
  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceFrom(const_cast<uint32_t*>(pixelBuffer.data()), w, h, 32, w * 4,
                               0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
  if (surface == nullptr) return false;
  SDL_RWops* stream = SDL_RWFromFile(filename.c_str(), "wb");
  bool saved = false;
  if (stream != nullptr) {
    // The 1 hands the stream to SDL, which closes it also after an error.
    saved = SDL_SaveBMP_RW(surface, stream, 1) == 0;
  }
  SDL_FreeSurface(surface);
  return saved;
}

void printMessageAndQuit(const std::string& message, const char* detail) {
  if (detail == nullptr) {
    std::cout << message << std::endl;
    std::exit(0);
  }
  std::cout << message << " " << detail << std::endl;
  std::exit(1);
}
