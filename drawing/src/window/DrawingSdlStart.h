#pragma once

// The SDL start-up both windows share, each step with its written failure: SDL's video
// initialised, the window made with its title, the software renderer, the frame's texture.
// Each failure prints its message with SDL's error and ends the process with status 1.

#include <SDL.h>

struct DrawingSdlStart {
  // Every window's title until the program gives it another.
  static constexpr const char* kTitle = "RASTERPAD";

  // SDL's timer and video, with main as the program's own (SDL_MAIN_HANDLED).
  static void video();
  // The window, titled kTitle, its presenting path chosen before any renderer takes it.
  static SDL_Window* window(int x, int y, int width, int height, Uint32 flags);
  static SDL_Renderer* renderer(SDL_Window* window);
  // A static ARGB8888 texture of the frame's size.
  static SDL_Texture* texture(SDL_Renderer* renderer, int width, int height);
};
