#include "DrawingWindow.h"

#include "DrawingImageFile.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>

DrawingWindow::DrawingWindow(int w, int h, bool fullScreen)
    : width(static_cast<size_t>(w)),
      height(static_cast<size_t>(h)),
      pixelBuffer(DrawingImageFile::framePixelCount("DrawingWindow", w, h), 0) {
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
  return DrawingImageFile::savePPM({width, height, pixelBuffer.data(), pixelBuffer.size()},
                                   filename);
}

bool DrawingWindow::saveBMP(const std::string& filename) const {
  return DrawingImageFile::saveBMP({width, height, pixelBuffer.data(), pixelBuffer.size()},
                                   filename);
}

bool DrawingWindow::savePNG(const std::string& filename) const {
  return DrawingImageFile::savePNG({width, height, pixelBuffer.data(), pixelBuffer.size()},
                                   filename);
}

void printMessageAndQuit(const std::string& message, const char* detail) {
  if (detail == nullptr) {
    std::cout << message << std::endl;
    std::exit(0);
  }
  std::cout << message << " " << detail << std::endl;
  std::exit(1);
}
