// The scaled window writing its enlarged frame straight into the window's surface (SDL's
// offscreen driver, whose surface is plain memory, so the address sanitizer sees every write):
// with no bars, every block fills exactly the surface, and nothing is written past it.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "DrawingScaledWindow.h"

namespace {

uint32_t pattern(size_t x, size_t y) {
  return 0xFF000000u | static_cast<uint32_t>((x * 37 + y * 11) & 0xFF) << 16 |
         static_cast<uint32_t>((x * 5 ^ y * 91) & 0xFF) << 8 |
         static_cast<uint32_t>((x * y + 17) & 0xFF);
}

TEST(ScaledSurface, BlocksFillTheSurfaceExactlyWhenThereAreNoBars) {
  // Elsewhere (Windows' own driver) the frame goes through a texture, not the surface. Asked
  // before any window opens: where every test shares one process, SDL's video is left as it was.
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver == nullptr || std::strcmp(driver, "offscreen") != 0) {
    GTEST_SKIP() << "the frame is written into the surface on SDL's offscreen driver";
  }
  constexpr size_t kWidth = 7, kHeight = 5;
  for (int scale = 1; scale <= 4; ++scale) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    auto* window = new DrawingScaledWindow(kWidth, kHeight, scale);
    for (size_t y = 0; y < kHeight; ++y) {
      for (size_t x = 0; x < kWidth; ++x) window->setPixelColour(x, y, pattern(x, y));
    }
    window->renderFrame();
    const SDL_Surface* surface = SDL_GetWindowSurface(window->window);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    ASSERT_EQ(surface->w, static_cast<int>(kWidth) * scale);
    ASSERT_EQ(surface->h, static_cast<int>(kHeight) * scale);
    size_t wrong = 0;
    for (int y = 0; y < surface->h; ++y) {
      const auto* row = static_cast<const unsigned char*>(surface->pixels) + y * surface->pitch;
      for (int x = 0; x < surface->w; ++x) {
        uint32_t shown = 0;
        std::memcpy(&shown, row + 4 * x, 4);
        const uint32_t wanted =
            pattern(static_cast<size_t>(x / scale), static_cast<size_t>(y / scale));
        wrong += (shown & 0xFFFFFFu) != (wanted & 0xFFFFFFu);
      }
    }
    EXPECT_EQ(wrong, 0u);
    // Closed by hand (the library's windows live until the process ends).
    SDL_DestroyRenderer(window->renderer);
    SDL_DestroyWindow(window->window);
  }
}

}  // namespace
