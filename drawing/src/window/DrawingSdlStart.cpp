// The SDL start-up both windows share, and its failures.

#include "DrawingSdlStart.h"

#include "DrawingPresentPath.h"
#include "DrawingWindow.h"

void DrawingSdlStart::video() {
  SDL_SetMainReady();
#ifdef __EMSCRIPTEN__
  // In a page the keyboard is the canvas's only while it has the focus: the page's own fields and
  // the browser's shortcuts keep working. A program or the environment may choose otherwise.
  SDL_SetHintWithPriority(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas", SDL_HINT_DEFAULT);
#endif
  if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) != 0) {
    printMessageAndQuit("Could not initialise SDL: ", SDL_GetError());
  }
}

SDL_Window* DrawingSdlStart::window(int x, int y, int width, int height, Uint32 flags) {
  SDL_Window* window = SDL_CreateWindow(kTitle, x, y, width, height, flags);
  if (window == nullptr) printMessageAndQuit("Could not set video mode: ", SDL_GetError());
  DrawingPresentPath::choose(window);
  return window;
}

SDL_Renderer* DrawingSdlStart::renderer(SDL_Window* window) {
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer == nullptr) printMessageAndQuit("Could not create renderer: ", SDL_GetError());
  return renderer;
}

SDL_Texture* DrawingSdlStart::texture(SDL_Renderer* renderer, int width, int height) {
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STATIC, width, height);
  if (texture == nullptr) printMessageAndQuit("Could not allocate texture: ", SDL_GetError());
  return texture;
}
