// What reaches a real X display (run on a virtual X server): the window shows the frame's pixels.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "DrawingWindow.h"
#include "WindowDump.h"

namespace {

// The frame is a gradient with a checkerboard, above three bands of pure red whose alpha is 0x00,
// 0x80 and 0xFF. The window sets no blend mode, and the screen shows every band as opaque red:
// alpha never reaches the screen.
TEST(Screen, WindowShowsTheRenderedFrameWhateverTheAlpha) {
  DrawingWindow window(160, 120, false);
  constexpr size_t kBandRows = 10;
  const uint32_t bandAlpha[3] = {0x00000000u, 0x80000000u, 0xFF000000u};
  for (size_t y = 0; y < window.height; ++y) {
    for (size_t x = 0; x < window.width; ++x) {
      const size_t bandsTop = window.height - 3 * kBandRows;
      if (y >= bandsTop) {
        window.setPixelColour(x, y, bandAlpha[(y - bandsTop) / kBandRows] | 0x00FF0000u);
        continue;
      }
      const uint32_t red = static_cast<uint32_t>(x * 255 / 159);
      const uint32_t green = static_cast<uint32_t>(y * 255 / 119);
      const uint32_t blue = ((x / 8 + y / 8) % 2) * 255;
      window.setPixelColour(x, y, 0xFF000000 | red << 16 | green << 8 | blue);
    }
  }
  // The window is on the screen once SDL reports it exposed: wait for that sign (bounded, and
  // generous for a busy machine), then present and read the screen back until it shows the frame
  // or the time is up. The verdict is on the last screen read, whatever the time it took.
  const Uint64 deadline = SDL_GetTicks64() + 60000;
  bool exposed = false;
  while (!exposed && SDL_GetTicks64() < deadline) {
    window.renderFrame();
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, 100) != 0) {
      exposed = event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED;
    }
  }
  ASSERT_TRUE(exposed) << "the window was never exposed";
  const auto shownWrong = [&](const WindowDump& dump) {
    size_t wrong = 0;
    for (size_t y = 0; y < window.height; ++y) {
      for (size_t x = 0; x < window.width; ++x) {
        const uint32_t shown = dump.pixel(x, y) & 0x00FFFFFFu;
        if (shown != (window.getPixelColour(x, y) & 0x00FFFFFFu)) ++wrong;
      }
    }
    return wrong;
  };
  ChildResult shot;
  WindowDump dump;
  do {
    window.renderFrame();
    shot = runChild({"xwd", "-silent", "-name", "RASTERPAD"});
    ASSERT_EQ(shot.exitStatus, 0) << shot.err;
    dump = WindowDump{shot.out};
    ASSERT_GE(dump.data.size(), 100u);
    ASSERT_EQ(dump.width(), window.width);
    ASSERT_EQ(dump.height(), window.height);
    ASSERT_EQ(dump.bitsPerPixel(), 32u);
    ASSERT_TRUE(dump.lsbFirst());
    ASSERT_GE(dump.data.size(),
              dump.field(0) + dump.field(19) * 12 + dump.height() * dump.field(12));
  } while (shownWrong(dump) != 0 && SDL_GetTicks64() < deadline);
  EXPECT_EQ(shownWrong(dump), 0u) << "pixels on screen differing from the frame";
}

}  // namespace
