// The SDL start-up both windows share, and its failures.

#include "DrawingSdlStart.h"

#include "DrawingPlatform.h"
#include "DrawingPresentPath.h"
#include "DrawingProcessEnd.h"

void DrawingSdlStart::video() {
  // Has to precede SDL_Init, since SDL's own main wrapper is not there to do it.
  SDL_SetMainReady();
  DrawingPlatform::beforeVideo();
  if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) != 0) {
    DrawingProcessEnd::withMessage("Could not initialise SDL: ", SDL_GetError());
  }
}

SDL_Window* DrawingSdlStart::window(int x, int y, int width, int height, Uint32 flags) {
  SDL_Window* window = SDL_CreateWindow(kTitle, x, y, width, height, flags);
  if (window == nullptr)
    DrawingProcessEnd::withMessage("Could not set video mode: ", SDL_GetError());
  // Runs for each window made. Once it has set the hint, a second window, such as the scaled
  // window's second attempt, finds it set and skips the probe.
  DrawingPresentPath::choose(window);
  return window;
}

SDL_Renderer* DrawingSdlStart::renderer(SDL_Window* window) {
  // -1 takes the first driver that fits the flags. The scaled window writes into the window's
  // surface and relies on this renderer presenting it.
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer == nullptr)
    DrawingProcessEnd::withMessage("Could not create renderer: ", SDL_GetError());
  return renderer;
}

SDL_Texture* DrawingSdlStart::texture(SDL_Renderer* renderer, int width, int height) {
  // Static textures cannot be locked, so the scaled window creates its own streaming one for
  // enlarging.
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STATIC, width, height);
  if (texture == nullptr)
    DrawingProcessEnd::withMessage("Could not allocate texture: ", SDL_GetError());
  return texture;
}
