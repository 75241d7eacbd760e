// The display controls on a real X display (a virtual X server with a window manager, which makes
// fullscreen): fullscreen and back at run time, read back from the screen, and vsync switched.

#include <gtest/gtest.h>

#include <SDL_syswm.h>

#include <cstdint>
#include <string>

#include "ChildProcess.h"
#include "DrawingDisplayControls.h"
#include "DrawingInputState.h"
#include "DrawingScaledWindow.h"
#include "WindowDump.h"

namespace {

constexpr int kWidth = 40, kHeight = 30, kScale = 3;

// Fullscreen and back at run time: the scaled window keeps whole-pixel blocks, letterboxed.
TEST(DisplayControls, FullscreenKeepsWholePixelBlocks) {
  DrawingScaledWindow window(kWidth, kHeight, kScale);
  DrawingInputState input(window);  // takes the window's events as a program's loop does
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(window.window, &info)) << SDL_GetError();
  const std::string windowId = std::to_string(info.info.x11.window);
  for (size_t y = 0; y < window.height; ++y) {
    for (size_t x = 0; x < window.width; ++x) {
      window.setPixelColour(
          x, y,
          0xFF000000u | uint32_t(x * 6) << 16 | uint32_t(y * 8) << 8 | uint32_t((x + y) % 2 * 255));
    }
  }
  const auto shownAt = [&](int scale, int left, int top, uint32_t w, uint32_t h) {
    const Uint64 deadline = SDL_GetTicks64() + 60000;
    size_t wrong = SIZE_MAX;
    do {
      input.update();
      window.renderFrame();
      const ChildResult shot = runChild({"xwd", "-silent", "-id", windowId});
      ASSERT_EQ(shot.exitStatus, 0) << shot.err;
      const WindowDump dump{shot.out};
      ASSERT_TRUE(dump.complete());
      if (dump.width() != w || dump.height() != h) continue;
      wrong = 0;
      for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
          const int fx = (static_cast<int>(x) - left) / scale,
                    fy = (static_cast<int>(y) - top) / scale;
          const bool inside = static_cast<int>(x) >= left && static_cast<int>(y) >= top &&
                              fx < kWidth && fy < kHeight;
          const uint32_t expected = inside ? window.pixelBuffer[fy * kWidth + fx] & 0xFFFFFF : 0;
          wrong += (dump.pixel(x, y) & 0xFFFFFF) != expected;
        }
      }
    } while (wrong != 0 && SDL_GetTicks64() < deadline);
    EXPECT_EQ(wrong, 0u) << "at scale " << scale;
  };
  ASSERT_FALSE(DrawingDisplayControls::isFullscreen(window));
  ASSERT_TRUE(DrawingDisplayControls::toggleFullscreen(window)) << SDL_GetError();
  EXPECT_TRUE(DrawingDisplayControls::isFullscreen(window));
  // The 1024 × 768 screen: 25× fits (1000 × 750), centred.
  shownAt(25, 12, 9, 1024, 768);
  ASSERT_TRUE(DrawingDisplayControls::toggleFullscreen(window)) << SDL_GetError();
  EXPECT_FALSE(DrawingDisplayControls::isFullscreen(window));
  EXPECT_TRUE(DrawingDisplayControls::setVsync(window, true));
  EXPECT_TRUE(DrawingDisplayControls::setVsync(window, false));
}

}  // namespace
