// The scaled window on a real X display (a virtual X server): what the screen shows, and where
// the mouse lands, at a given scale and after a resize.

#include <gtest/gtest.h>

#include <SDL_syswm.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "DrawingScaledWindow.h"
#include "DrawingUsageError.h"
#include "WindowDump.h"

namespace {

constexpr int kWidth = 40, kHeight = 30, kScale = 3;

// Every frame pixel a colour of its own, so a block shown in the wrong place is caught.
uint32_t patternAt(size_t x, size_t y) {
  return 0xFF000000u | static_cast<uint32_t>(x * 6) << 16 | static_cast<uint32_t>(y * 8) << 8 |
         static_cast<uint32_t>((x + y) % 2 * 255);
}

// Fills the window's frame with the pattern and waits until SDL reports it exposed (bounded,
// generous for a busy machine); returns the X window's id for xwd and xdotool.
std::string showPattern(DrawingScaledWindow& window) {
  for (size_t y = 0; y < window.height; ++y) {
    for (size_t x = 0; x < window.width; ++x) window.setPixelColour(x, y, patternAt(x, y));
  }
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window.window, &info)) {
    ADD_FAILURE() << SDL_GetError();
    return "";
  }
  const Uint64 deadline = SDL_GetTicks64() + 60000;
  bool exposed = false;
  while (!exposed && SDL_GetTicks64() < deadline) {
    window.renderFrame();
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, 100) != 0) {
      exposed = event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED &&
                event.window.windowID == SDL_GetWindowID(window.window);
    }
  }
  EXPECT_TRUE(exposed) << "the window was never exposed";
  return std::to_string(info.info.x11.window);
}

// Screen pixels of the window that differ from the frame drawn at `scale` with its top-left
// corner at (left, top), and with black outside it; in the bits of colour the screen keeps.
size_t shownWrong(const WindowDump& dump, const DrawingWindow& window, int scale, int left,
                  int top) {
  const uint32_t kept = dump.keptColourBits();
  size_t wrong = 0;
  for (uint32_t y = 0; y < dump.height(); ++y) {
    for (uint32_t x = 0; x < dump.width(); ++x) {
      const int fx = (static_cast<int>(x) - left) / scale;
      const int fy = (static_cast<int>(y) - top) / scale;
      const bool inside = static_cast<int>(x) >= left && static_cast<int>(y) >= top &&
                          fx < static_cast<int>(window.width) &&
                          fy < static_cast<int>(window.height);
      const uint32_t expected = inside ? patternAt(fx, fy) & kept : 0;
      wrong += (dump.pixel(x, y) & kept) != expected;
    }
  }
  return wrong;
}

// Reads the window back until it shows the frame as described (or a minute has passed); the
// verdict is on the last read.
void expectShown(DrawingScaledWindow& window, const std::string& windowId, uint32_t windowWidth,
                 uint32_t windowHeight, int scale, int left, int top) {
  const Uint64 deadline = SDL_GetTicks64() + 60000;
  WindowDump dump;
  size_t wrong = 0;
  do {
    // As an application's loop does: take input (SDL sees a resize then), then present.
    SDL_Event event;
    window.pollForInputEvents(event);
    window.renderFrame();
    const ChildResult shot = runChild({"xwd", "-silent", "-id", windowId});
    ASSERT_EQ(shot.exitStatus, 0) << shot.err;
    dump = WindowDump{shot.out};
    ASSERT_TRUE(dump.complete());
    wrong = dump.width() == windowWidth && dump.height() == windowHeight
                ? shownWrong(dump, window, scale, left, top)
                : SIZE_MAX;
  } while (wrong != 0 && SDL_GetTicks64() < deadline);
  EXPECT_EQ(dump.width(), windowWidth);
  EXPECT_EQ(dump.height(), windowHeight);
  EXPECT_EQ(wrong, 0u) << "screen pixels differing from the scaled frame at " << scale << "x";
  if (wrong != 0 && dump.width() < 400) {
    for (uint32_t y = 0; y < dump.height(); y += 4) {
      std::string row;
      for (uint32_t x = 0; x < dump.width(); x += 2)
        row += (dump.pixel(x, y) & 0xFFFFFF) == 0 ? '.' : '#';
      std::cerr << row << "\n";
    }
  }
}

class ScaledWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    window = new DrawingScaledWindow(kWidth, kHeight, kScale);
    windowId = showPattern(*window);
  }

  static void expectShown(uint32_t windowWidth, uint32_t windowHeight, int scale, int left,
                          int top) {
    ::expectShown(*window, windowId, windowWidth, windowHeight, scale, left, top);
  }

  // Moves the pointer to (x, y) in the window with xdotool, and returns the motion event's
  // position as the library hands it over (waiting for it, within a minute).
  static SDL_Point mouseAt(int x, int y) {
    const ChildResult moved = runChild(
        {"xdotool", "mousemove", "--window", windowId, std::to_string(x), std::to_string(y)});
    EXPECT_EQ(moved.exitStatus, 0) << moved.err;
    const Uint64 deadline = SDL_GetTicks64() + 60000;
    // Read with SDL's own queue rather than pollForInputEvents, whose first-event rule would
    // drop a motion queued behind a window event; SDL maps positions as it queues them.
    SDL_Event event;
    while (SDL_GetTicks64() < deadline) {
      if (SDL_WaitEventTimeout(&event, 100) != 0 && event.type == SDL_MOUSEMOTION) {
        return {event.motion.x, event.motion.y};
      }
    }
    ADD_FAILURE() << "no motion event for " << x << "," << y;
    return {-1000, -1000};
  }

  static inline DrawingScaledWindow* window = nullptr;
  static inline std::string windowId;
};

TEST_F(ScaledWindow, ShowsEachFramePixelAsAScaleByScaleBlock) {
  EXPECT_EQ(window->scale(), kScale);
  expectShown(kWidth * kScale, kHeight * kScale, kScale, 0, 0);
}

TEST_F(ScaledWindow, MousePositionsArriveInFramePixels) {
  const struct { int x, y; } cases[] = {{0, 0}, {2, 2}, {3, 3}, {59, 44}, {119, 89}, {100, 7}};
  for (const auto& c : cases) {
    const SDL_Point at = mouseAt(c.x, c.y);
    EXPECT_EQ(at.x, c.x / kScale) << c.x << "," << c.y;
    EXPECT_EQ(at.y, c.y / kScale) << c.x << "," << c.y;
  }
}

// Widened to 200 × 95 by xdotool, as a user drags an edge: the largest whole scale that fits is
// still 3 (95 / 30), so the 120 × 90 picture sits centred between black bars, and the mouse
// still lands on the frame pixel it covers; on a bar, outside the frame (SDL's division rounds a
// position within one block of the left edge to 0).
TEST_F(ScaledWindow, AfterAResizeThePictureIsLetterboxedAndTheMouseStillMaps) {
  const ChildResult resized = runChild({"xdotool", "windowsize", "--sync", windowId, "200", "95"});
  ASSERT_EQ(resized.exitStatus, 0) << resized.err;
  const int left = (200 - kWidth * kScale) / 2, top = (95 - kHeight * kScale) / 2;
  expectShown(200, 95, kScale, left, top);
  const struct {
    int x, y;
  } cases[] = {{left, top},
               {left + 3 * 7 + 1, top + 3 * 5 + 2},
               {left + 119, top + 89},
               {5, top + 30},
               {195, top + 30},
               {left - 2, top + 30}};  // the last three on bars
  for (const auto& c : cases) {
    const SDL_Point at = mouseAt(c.x, c.y);
    EXPECT_EQ(at.x, (c.x - left) / kScale) << c.x << "," << c.y;
    EXPECT_EQ(at.y, (c.y - top) / kScale) << c.x << "," << c.y;
  }
}

// Without a given scale the window takes the largest that fits the screen's usable area.
TEST(ScaledWindowSize, ChosenScaleIsTheLargestThatFitsTheScreen) {
  SDL_Rect usable;
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0) << SDL_GetError();
  DrawingScaledWindow fitted(100, 70, 0);
  EXPECT_EQ(fitted.scale(), std::min(usable.w / 100, usable.h / 70));
  int w = 0, h = 0;
  SDL_GetWindowSize(fitted.window, &w, &h);
  EXPECT_EQ(w, 100 * fitted.scale());
  EXPECT_EQ(h, 70 * fitted.scale());
  EXPECT_THROW(DrawingScaledWindow(10, 10, -1), DrawingUsageError);
  EXPECT_THROW(DrawingScaledWindow(-1, 10, 2), std::length_error);
}

// On a 3840 × 2160 screen (its own ctest entries, at 24 bits a pixel and at 16, where the frame is
// enlarged into a texture rather than straight into the window's surface): a 160 × 120 frame fits
// at 18×, and at that scale and every smaller one each frame pixel is an exact block; SDL's own
// stretching put block edges a pixel late from about column 113 on at 18×.
TEST(LargeDisplay, BlocksAreExactAtEveryScaleUpToTheLargestThatFits) {
  for (int requested = 0; requested < 18; ++requested) {
    auto* window = new DrawingScaledWindow(160, 120, requested);
    SDL_Rect usable;
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0) << SDL_GetError();
    ASSERT_EQ(usable.w, 3840);
    ASSERT_EQ(usable.h, 2160);
    const int scale = requested == 0 ? 18 : requested;
    EXPECT_EQ(window->scale(), scale);
    const std::string id = showPattern(*window);
    expectShown(*window, id, static_cast<uint32_t>(160 * scale), static_cast<uint32_t>(120 * scale),
                scale, 0, 0);
    // Closed by hand (the library's windows live until the process ends), so that the next
    // window is the only one on the screen.
    SDL_DestroyRenderer(window->renderer);
    SDL_DestroyWindow(window->window);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
}

}  // namespace
