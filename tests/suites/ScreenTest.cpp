// What reaches a real X display (run on a virtual X server): the window shows the frame's pixels,
// whichever way SDL presents it, and which way that is.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "DrawingWindow.h"
#include "WindowDump.h"

namespace {

// The frame is a gradient with a checkerboard, above three bands of pure red whose alpha is 0x00,
// 0x80 and 0xFF. The window sets no blend mode, and the screen shows every band as opaque red:
// alpha never reaches the screen.
void drawTestFrame(DrawingWindow& window) {
  const size_t bandRows = window.height / 12;
  const uint32_t bandAlpha[3] = {0x00000000u, 0x80000000u, 0xFF000000u};
  const size_t bandsTop = window.height - 3 * bandRows;
  for (size_t y = 0; y < window.height; ++y) {
    for (size_t x = 0; x < window.width; ++x) {
      if (y >= bandsTop) {
        window.setPixelColour(x, y, bandAlpha[(y - bandsTop) / bandRows] | 0x00FF0000u);
        continue;
      }
      const auto red = static_cast<uint32_t>(x * 255 / (window.width - 1));
      const auto green = static_cast<uint32_t>(y * 255 / (window.height - 1));
      const uint32_t blue = ((x / 8 + y / 8) % 2) * 255;
      window.setPixelColour(x, y, 0xFF000000 | red << 16 | green << 8 | blue);
    }
  }
}

// The window is on the screen once SDL reports it exposed: wait for that sign (bounded, and
// generous for a busy machine), then present and read the screen back until it shows the frame
// or the time is up. The verdict is on the last screen read, whatever the time it took.
void expectShownExactly(DrawingWindow& window) {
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

TEST(Screen, WindowShowsTheRenderedFrameWhateverTheAlpha) {
  DrawingWindow window(160, 120, false);
  drawTestFrame(window);
  expectShownExactly(window);
}

// Run on a screen of exactly this size: the window covers it, every pixel of it read back.
TEST(FullHdScreen, WindowShowsAFullHdFrameExactly) {
  DrawingWindow window(1920, 1080, false);
  drawTestFrame(window);
  expectShownExactly(window);
}

#ifdef PRESENT_PATH_PROBE_PATH
// Which way SDL presents: the probe opens a window and reports SDL's framebuffer hint and the
// path SDL took. The virtual X server's OpenGL is Mesa's software rasteriser, so the window asks
// for the native framebuffer; SDL's own variable, or the program's own hint, decides instead
// when given. The scaled window chooses the same way, and so does SDL's offscreen driver (whose
// OpenGL is Mesa's software EGL). Asking OpenGL leaves the thread's current context as it was.
TEST(Screen, PresentsThroughTheNativeFramebufferWhenOpenGLIsSoftware) {
  struct Case {
    std::vector<std::string> arguments;
    const char* variable;  // SDL_FRAMEBUFFER_ACCELERATION, or null for none
    const char* printed;
    const char* driver = "x11";
  };
  const Case cases[] = {
      {{}, nullptr, "hint 0, native"},
      {{"--scaled"}, nullptr, "hint 0, native"},
      {{}, "1", "hint 1, texture"},
      {{"--scaled"}, "1", "hint 1, texture"},
      {{}, "0", "hint 0, native"},
      {{"--hint", "1"}, nullptr, "hint 1, texture"},
      {{"--hint", "opengl"}, nullptr, "hint opengl, texture"},
      {{"--context"}, nullptr, "hint 0, native\ncontext as before"},
      {{"--own-context"}, nullptr, "hint 0, native\ncontext as before"},
      {{}, nullptr, "hint 0, native", "offscreen"},
      {{}, "1", "hint 1, texture", "offscreen"},
  };
  const char* const given = std::getenv("SDL_FRAMEBUFFER_ACCELERATION");
  const std::string variableBefore = given != nullptr ? given : "";
  for (const Case& c : cases) {
    std::vector<std::string> argv = {PRESENT_PATH_PROBE_PATH};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    ChildOptions options;
    options.environment = {{"SDL_VIDEODRIVER", c.driver}};
    setEnvironment("SDL_FRAMEBUFFER_ACCELERATION", c.variable);
    const ChildResult result = runChild(argv, options);
    setEnvironment("SDL_FRAMEBUFFER_ACCELERATION",
                   given != nullptr ? variableBefore.c_str() : nullptr);
    const std::string label = c.driver + std::string(" ") +
                              (c.variable != nullptr ? c.variable : "-") + " " +
                              (c.arguments.empty() ? "" : c.arguments[0]);
    EXPECT_EQ(result.exitStatus, 0) << label << result.err;
    EXPECT_EQ(result.out, std::string(c.printed) + "\n") << label;
  }
}
#endif

}  // namespace
