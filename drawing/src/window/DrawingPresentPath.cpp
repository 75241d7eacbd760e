// Chooses SDL's native framebuffer over its OpenGL texture path when OpenGL is software.

#include "DrawingPresentPath.h"

#include <cstring>
#include <initializer_list>

#include "DrawingVideoDriver.h"

namespace {

// The window's OpenGL renderer string, or null when no context can be made on it. The calling
// thread's current context, if any, is made current again afterwards.
template <typename Use>
void withRendererName(SDL_Window* window, Use use) {
  SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
  SDL_GLContext previous = SDL_GL_GetCurrentContext();
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context == nullptr) {
    use(nullptr);
  } else {
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned kGlRenderer = 0x1F01;
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString != nullptr ? getString(kGlRenderer) : nullptr;
    use(reinterpret_cast<const char*>(name));
    SDL_GL_DeleteContext(context);
  }
  if (previous != nullptr) SDL_GL_MakeCurrent(previousWindow, previous);
  SDL_ClearError();  // a failed probe is not the window's failure
}

}  // namespace

bool DrawingPresentPath::isSoftwareRenderer(const char* glRenderer) {
  if (glRenderer == nullptr) return true;
  // Mesa's llvmpipe, softpipe, swrast and OpenSWR; Windows' GDI and Basic Render fallbacks.
  for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SWR",
                               "GDI Generic", "Basic Render"}) {
    if (std::strstr(glRenderer, software) != nullptr) return true;
  }
  return false;
}

void DrawingPresentPath::choose(SDL_Window* window) {
  if (window == nullptr || SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION) != nullptr) return;
  if (!DrawingVideoDriver::presentsThroughOpenGl(SDL_GetCurrentVideoDriver())) return;
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0) return;
  withRendererName(window, [](const char* name) {
    if (isSoftwareRenderer(name)) {
      SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    }
  });
}
