// Opens a window (plain, or scaled with --scaled) and prints which way SDL presents it: the
// framebuffer hint as SDL then reads it, and "texture" (SDL's OpenGL texture framebuffer) or
// "native" (the video driver's own framebuffer). With --hint VALUE the program sets SDL's hint
// itself before opening, as a user's program may. With --context a second line says whether the
// thread's current OpenGL context is still the one it had before the window opened (none, or with
// --own-context the program's own, made current on a hidden window of its own first).

#include <SDL.h>

#include <cstring>
#include <iostream>
#include <string>

#include "DrawingScaledWindow.h"
#include "DrawingWindow.h"

int main(int argc, char* argv[]) {
  bool scaled = false, context = false, ownContext = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--scaled") == 0) scaled = true;
    if (std::strcmp(argv[i], "--context") == 0) context = true;
    if (std::strcmp(argv[i], "--own-context") == 0) context = ownContext = true;
    if (std::strcmp(argv[i], "--hint") == 0 && i + 1 < argc) {
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, argv[++i]);
    }
  }
  SDL_GLContext before = nullptr;
  if (ownContext) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* own = SDL_CreateWindow("own", 0, 0, 8, 8, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    before = own != nullptr ? SDL_GL_CreateContext(own) : nullptr;
    if (before == nullptr) return 1;
  }
  // Never freed, as a program's window is not: the process ends with it.
  DrawingWindow* window =
      scaled ? new DrawingScaledWindow(64, 48, 2) : new DrawingWindow(64, 48, false);
  window->renderFrame();
  const char* hint = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
  // SDL keeps its texture framebuffer's state as this window data.
  const bool texture = SDL_GetWindowData(window->window, "_SDL_WindowTextureData") != nullptr;
  std::cout << "hint " << (hint != nullptr ? hint : "(unset)") << ", "
            << (texture ? "texture" : "native") << std::endl;
  if (context) {
    std::cout << (SDL_GL_GetCurrentContext() == before ? "context as before" : "context changed")
              << std::endl;
  }
  return 0;
}
