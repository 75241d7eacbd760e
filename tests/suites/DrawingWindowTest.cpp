// The drawing window in-process, on SDL's offscreen video driver (set by the test harness).

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "CoutCapture.h"
#include "DrawingPresentPath.h"
#include "DrawingScaledWindow.h"
#include "DrawingWindow.h"
#include "SdlShim.h"

namespace {

using Calls = std::vector<std::string>;

// What shim::calls() records while a windowed 640 x 480 DrawingWindow opens. Tests compare the
// whole list, so both the order and the text count, and the full-screen test replaces element 1 by
// index: the window's creation must stay second.
const Calls kOpenCalls = {
    "SDL_Init(0x21)",
    "SDL_CreateWindow(RASTERPAD, 0x1fff0000, 0x1fff0000, 640, 480, 0x2)",
    "SDL_CreateRenderer(window, -1, 0x1)",
    "SDL_SetHint(SDL_RENDER_SCALE_QUALITY, linear)",
    "SDL_RenderSetLogicalSize(renderer, 640, 480)",
    "SDL_CreateTexture(renderer, 0x16362004, 0, 640, 480)",
};

// Gives each test its own open 640 x 480 window. The window is a member, so it is built before
// SetUp runs; the reset and the flush there drop the calls and events its opening caused, and a
// test starts from an empty log and queue.
class OpenWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    shim::reset();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }

  // Queues one event for the window to poll. SDL_Event is a union, so the key is written into the
  // storage of other event types too; the default, SDLK_UNKNOWN, is 0 and leaves that storage
  // zeroed. A failed ASSERT here returns from push only, not from the test that called it.
  void push(Uint32 type, SDL_Keycode key = SDLK_UNKNOWN) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = key;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }

  DrawingWindow window{640, 480, false};
};

TEST(DrawingWindowPlaceholder, HasNoFrameAndTakesTheOutOfRangePath) {
  // With a width and height of 0 even pixel 0,0 is out of range, so the write and the read below
  // each print the line once, and the read gives 0xFFFFFFFF.
  DrawingWindow placeholder;
  EXPECT_EQ(placeholder.width, 0u);
  EXPECT_EQ(placeholder.height, 0u);
  EXPECT_EQ(placeholder.window, nullptr);
  EXPECT_EQ(placeholder.renderer, nullptr);
  EXPECT_EQ(placeholder.texture, nullptr);
  EXPECT_TRUE(placeholder.pixelBuffer.empty());
  EXPECT_TRUE(placeholder.isOpen());

  CoutCapture out;
  placeholder.setPixelColour(0, 0, 0xFF00FF00);
  EXPECT_EQ(placeholder.getPixelColour(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(out.text(), "0,0 not on visible screen area\n0,0 not on visible screen area\n");
}

TEST(DrawingWindowOpening, RejectsSizesWhosePixelCountIsNegativeOrOverflows) {
  struct Size {
    int width, height;
  };
  // The pixel count must fit a signed int: 65536 x 32768 is 2147483648, one past the largest, and
  // 46341 x 46341 is 2147488281. For -2 x -3 the product is 6, so a check of the product alone
  // would let it through; the signs count by themselves.
  for (const Size size : {Size{-1, 10}, Size{10, -1}, Size{-2, -3}, Size{65536, 32768},
                          Size{46341, 46341}, Size{2147483647, 2}}) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    shim::reset();
    CoutCapture out;
    EXPECT_THROW(DrawingWindow(size.width, size.height, false), std::length_error);
    EXPECT_EQ(out.text(), "");
    // An empty log means the size is refused before the first SDL call, so a throwing constructor
    // leaves no SDL object to release.
    EXPECT_EQ(shim::calls(), Calls{}) << "SDL was touched";
  }
}

// The scaled window is made once, hidden, at its final size (a window resized after it appears
// keeps its first size on some compositors): at scale 3 a 40 x 30 frame makes a 120 x 90 window.
TEST(ScaledWindowOpening, MakesItsWindowOnceHiddenAtItsFinalSize) {
  shim::reset();
  const DrawingScaledWindow window(40, 30, 3);
  Calls made;
  for (const std::string& call : shim::calls()) {
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    if (call.rfind("SDL_CreateWindow", 0) == 0) made.push_back(call);
  }
#ifdef _WIN32
  // Centred; OpenGL | resizable | high-DPI: shown from the start on Windows.
  EXPECT_EQ(made, Calls{"SDL_CreateWindow(RASTERPAD, 0x2fff0000, 0x2fff0000, 120, 90, 0x2022)"});
#else
  // Centred; OpenGL | hidden | resizable | high-DPI.
  EXPECT_EQ(made, Calls{"SDL_CreateWindow(RASTERPAD, 0x2fff0000, 0x2fff0000, 120, 90, 0x202a)"});
#endif
}

// On a display of two drawable pixels to a window coordinate (the renderer's output twice the
// window's size), the window first made is put away, window and renderer, and made again at half
// the size, which shows the frame at the scale asked for; a second look finds the density the
// same and the window stays.
TEST(ScaledWindowOpening, OnAHighDensityDisplayTheWindowIsMadeAgainAtItsSizeInPoints) {
  shim::reset();
  shim::reportPixelDensity(2);
  const DrawingScaledWindow window(40, 30, 3);
  Calls made;
  for (const std::string& call : shim::calls()) {
    // The prefix SDL_Destroy takes in the destruction of renderers, windows and textures alike, so
    // the list compared below would also show an object destroyed unexpectedly.
    for (const char* function : {"SDL_CreateWindow", "SDL_CreateRenderer", "SDL_Destroy"}) {
      if (call.rfind(function, 0) == 0) made.push_back(call);
    }
  }
#ifdef _WIN32
  const std::string flags = "0x2022";
#else
  const std::string flags = "0x202a";
#endif
  // The frame of 40 x 30 at scale 3 asks for 120 x 90; at density 2 that becomes 60 x 45 window
  // coordinates, which are again 120 x 90 drawable pixels. Comparing the whole list also rules out
  // a third window.
  EXPECT_EQ(made,
            (Calls{"SDL_CreateWindow(RASTERPAD, 0x2fff0000, 0x2fff0000, 120, 90, " + flags + ")",
                   "SDL_CreateRenderer(window, -1, 0x1)", "SDL_DestroyRenderer(renderer)",
                   "SDL_DestroyWindow(window)",
                   "SDL_CreateWindow(RASTERPAD, 0x2fff0000, 0x2fff0000, 60, 45, " + flags + ")",
                   "SDL_CreateRenderer(window, -1, 0x1)"}));
  // The scale stays the one asked for, in drawable pixels, though a frame pixel now covers only
  // 1.5 window coordinates.
  EXPECT_EQ(window.scale(), 3);
  shim::reset();
}

TEST(DrawingWindowOpening, MakesTheSetupCallsInOrderWithTheirArguments) {
  for (const bool fullScreen : {false, true}) {
    SCOPED_TRACE(fullScreen ? "full screen" : "windowed");
    shim::reset();
    CoutCapture out;
    DrawingWindow window(640, 480, fullScreen);
    // A copy, so that the full-screen round can change the one call that differs and leave the
    // shared list as it is.
    Calls expected = kOpenCalls;
    if (fullScreen)
      expected[1] = "SDL_CreateWindow(RASTERPAD, 0x1fff0000, 0x1fff0000, 640, 480, 0x1003)";
    EXPECT_EQ(shim::calls(), expected);
    EXPECT_EQ(out.text(), "");
    EXPECT_NE(window.window, nullptr);
    EXPECT_NE(window.renderer, nullptr);
    EXPECT_NE(window.texture, nullptr);
    // SDL_WINDOW_FULLSCREEN_DESKTOP is more than one bit and contains SDL_WINDOW_FULLSCREEN, so
    // the masked flags are compared with the whole value; a test for non-zero would accept
    // ordinary full screen too.
    EXPECT_EQ(SDL_GetWindowFlags(window.window) & SDL_WINDOW_FULLSCREEN_DESKTOP,
              fullScreen ? Uint32{SDL_WINDOW_FULLSCREEN_DESKTOP} : Uint32{0});
  }
}

TEST_F(OpenWindow, StartsOpenWithAnAllZeroFrameOfTheRequestedSize) {
  EXPECT_EQ(window.width, 640u);
  EXPECT_EQ(window.height, 480u);
  ASSERT_EQ(window.pixelBuffer.size(), 640u * 480u);
  // ASSERT stops at the first wrong pixel, where EXPECT could report 307200 failures.
  for (const uint32_t pixel : window.pixelBuffer) ASSERT_EQ(pixel, 0u);
  EXPECT_TRUE(window.isOpen());
  EXPECT_STREQ(SDL_GetWindowTitle(window.window), "RASTERPAD");
}

TEST_F(OpenWindow, TakesTheTitleItIsGiven) {
  for (const char* title : {"pass 12 of 100", "", "r\xC3\xA9sum\xC3\xA9 \xE2\x9C\x93"}) {
    window.setTitle(title);
    EXPECT_STREQ(SDL_GetWindowTitle(window.window), title);
  }
  window.setTitle("RASTERPAD");
  DrawingWindow placeholder;
  placeholder.setTitle("nothing to change");  // no SDL objects: no call, no crash
}

TEST_F(OpenWindow, PixelAccessWritesInsideTheFrameAndReportsOutside) {
  // Converted to size_t, -1 becomes the largest value, which is how a negative coordinate reaches
  // the window. The expected text assumes a 64-bit size_t.
  constexpr size_t kMinusOne = static_cast<size_t>(-1);
  struct Case {
    size_t x, y;
    const char* line;  // nullptr: in range
  };
  // The four corners, then coordinates just past an edge or wrapped. Some of the bad ones have an
  // index inside the buffer: 640,12 gives 12 * 640 + 640 = 8320, the pixel 0,13, and kMinusOne,5
  // wraps round to 3199, the pixel 639,4. So x and y must each be checked against the frame, not
  // the index alone.
  const Case cases[] = {
      {0, 0, nullptr},
      {639, 0, nullptr},
      {0, 479, nullptr},
      {639, 479, nullptr},
      {640, 12, "640,12 not on visible screen area\n"},
      {640, 0, "640,0 not on visible screen area\n"},
      {0, 480, "0,480 not on visible screen area\n"},
      {kMinusOne, 5, "18446744073709551615,5 not on visible screen area\n"},
      {5, kMinusOne, "5,18446744073709551615 not on visible screen area\n"},
  };
  uint32_t colour = 0x01020304;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    const std::vector<uint32_t> before = window.pixelBuffer;
    // A new colour for each case, from 0x12131415 up to 0x9A9B9C9D, so a value read back cannot be
    // left from an earlier case, nor be the 0xFFFFFFFF of an out-of-range read.
    colour += 0x11111111;
    CoutCapture out;
    window.setPixelColour(c.x, c.y, colour);
    const uint32_t read = window.getPixelColour(c.x, c.y);
    if (c.line == nullptr) {
      EXPECT_EQ(out.text(), "");
      EXPECT_EQ(out.flushes(), 0);
      EXPECT_EQ(read, colour);
      EXPECT_EQ(window.pixelBuffer[c.y * 640 + c.x], colour);
    } else {
      // The line appears twice because the write and the read each report the same coordinates.
      EXPECT_EQ(out.text(), std::string(c.line) + c.line);
      EXPECT_EQ(out.flushes(), 2) << "each line is flushed";
      EXPECT_EQ(read, 0xFFFFFFFFu);
      EXPECT_EQ(window.pixelBuffer, before);
    }
  }
  EXPECT_EQ(window.pixelBuffer.back(), window.getPixelColour(639, 479));
}

TEST_F(OpenWindow, PixelsRoundTripExactlyWithAlpha) {
  // 0xFFFFFFFF is a valid pixel as well as the answer for an out-of-range read, so a caller cannot
  // tell the two apart by the value.
  const uint32_t values[] = {0x00000000, 0xFF000000, 0x00FFFFFF,
                             0x12345678, 0x80FF00FF, 0xFFFFFFFF};
  size_t x = 0;
  for (const uint32_t value : values) window.setPixelColour(x++, 7, value);
  x = 0;
  for (const uint32_t value : values) EXPECT_EQ(window.getPixelColour(x++, 7), value);
}

TEST_F(OpenWindow, ClearPixelsZeroesEveryPixel) {
  for (size_t i = 0; i < window.pixelBuffer.size(); ++i) {
    // Setting the lowest bit makes every pixel non-zero, the first included (0 | 1 = 1), so a
    // pixel that clearPixels missed would show.
    window.pixelBuffer[i] = static_cast<uint32_t>(i * 2654435761u) | 1u;
  }
  window.clearPixels();
  ASSERT_EQ(window.pixelBuffer.size(), 640u * 480u);
  for (const uint32_t pixel : window.pixelBuffer) ASSERT_EQ(pixel, 0u);
}

TEST_F(OpenWindow, RenderFrameUploadsTheWholeFrameAndPresentsIt) {
  window.setPixelColour(3, 4, 0xFFABCDEF);
  const std::vector<uint32_t> before = window.pixelBuffer;
  // Drops the calls made so far, leaving only those of renderFrame in the log.
  shim::reset();
  window.renderFrame();
  // The 2560 is the length of a row in bytes: 640 pixels of 4 bytes.
  EXPECT_EQ(
      shim::calls(),
      (Calls{"SDL_UpdateTexture(texture, NULL, 2560)", "SDL_RenderClear(renderer)",
             "SDL_RenderCopy(renderer, texture, NULL, NULL)", "SDL_RenderPresent(renderer)"}));
  // The same address, not just equal pixels: the frame is uploaded straight from pixelBuffer, with
  // no copy between.
  EXPECT_EQ(shim::lastUploadedPixels(), window.pixelBuffer.data());
  EXPECT_EQ(window.pixelBuffer, before);
}

TEST_F(OpenWindow, PollReturnsFalseOnAnEmptyQueue) {
  // A desktop's driver (Windows) reports the new window's showing and focus first.
  SDL_PumpEvents();
  // Flushing removes only what is already queued, so it has to follow the pump that brings the
  // driver's events in.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  SDL_Event event;
  EXPECT_FALSE(window.pollForInputEvents(event));
}

TEST_F(OpenWindow, PollHandsOverTheFirstPendingEventAndDropsTheRest) {
  push(SDL_MOUSEMOTION);
  push(SDL_KEYDOWN, SDLK_a);
  push(SDL_MOUSEBUTTONDOWN);
  SDL_Event event{};
  ASSERT_TRUE(window.pollForInputEvents(event));
  EXPECT_EQ(event.type, SDL_MOUSEMOTION);
  // One call empties the queue, so the key and the button press behind the motion are gone and a
  // caller sees at most one event a poll.
  EXPECT_FALSE(window.pollForInputEvents(event));
}

// The calls of one renderFrame on the 64 x 48 window below; a row is 64 * 4 = 256 bytes.
const Calls kRenderCalls = {"SDL_UpdateTexture(texture, NULL, 256)", "SDL_RenderClear(renderer)",
                            "SDL_RenderCopy(renderer, texture, NULL, NULL)",
                            "SDL_RenderPresent(renderer)"};

TEST(Faults, EachFailingRenderStepIsSilentAndTheNextStillRuns) {
  DrawingWindow window(64, 48, false);
  window.setPixelColour(1, 2, 0xFF102030);
  const std::vector<uint32_t> frame = window.pixelBuffer;
  for (const char* step :
       {"SDL_UpdateTexture", "SDL_RenderClear", "SDL_RenderCopy", "SDL_RenderPresent"}) {
    SCOPED_TRACE(step);
    shim::reset();
    shim::fail(step);
    CoutCapture out;
    window.renderFrame();
    // The log is the same whichever step fails: a failed call is still recorded, and the steps
    // after it are neither skipped nor repeated.
    EXPECT_EQ(shim::calls(), kRenderCalls);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(window.pixelBuffer, frame);
  }
}

TEST(Faults, PollingWhenSdlReportsNoEventLeavesTheQueueAlone) {
  DrawingWindow window(64, 48, false);
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  SDL_Event pushed{};
  pushed.type = SDL_MOUSEMOTION;
  ASSERT_EQ(SDL_PushEvent(&pushed), 1);
  shim::reset();
  // The poll reports no event although one is queued. Dropping the rest of the queue belongs to a
  // poll that found an event; done here, it would lose the motion.
  shim::fail("SDL_PollEvent");
  SDL_Event event{};
  EXPECT_FALSE(window.pollForInputEvents(event));
  // Lifts the failure, so that the next poll can find the event still waiting.
  shim::reset();
  ASSERT_TRUE(window.pollForInputEvents(event));
  EXPECT_EQ(event.type, SDL_MOUSEMOTION);
}

TEST(HostileCoordinates, FarOutsideTheFrameAreReportedOnce) {
  DrawingWindow window(1, 1, false);
  const size_t huge = SIZE_MAX;
  CoutCapture out;
  window.setPixelColour(huge, huge, 1);
  window.setPixelColour(0, huge, 1);
  window.setPixelColour(huge, 0, 1);
  EXPECT_EQ(window.getPixelColour(huge, huge), 0xFFFFFFFFu);
  window.setPixelColour(0, 0, 0xFFABCDEF);
  EXPECT_EQ(window.getPixelColour(0, 0), 0xFFABCDEFu);
  // Four lines for the four out-of-range calls, three writes and one read; the write and read of
  // 0,0 add none.
  EXPECT_EQ(out.text(),
            "18446744073709551615,18446744073709551615 not on visible screen area\n"
            "0,18446744073709551615 not on visible screen area\n"
            "18446744073709551615,0 not on visible screen area\n"
            "18446744073709551615,18446744073709551615 not on visible screen area\n");
  EXPECT_EQ(window.pixelBuffer, std::vector<uint32_t>{0xFFABCDEF});
}

// The renderer names that send a window to SDL's native framebuffer: Mesa's and Windows'
// software rasterisers (as their drivers print them), or no OpenGL at all; hardware drivers keep
// SDL's OpenGL path, even where their names mention LLVM.
TEST(PresentPath, SoftwareOpenGLIsToldFromHardware) {
  // A null name stands for no OpenGL and counts as software, while an empty name does not. LLVM
  // appears in software and hardware names alike (llvmpipe and SWR against the Radeon), so it
  // cannot decide the matter alone.
  const struct {
    const char* name;
    bool software;
  } cases[] = {
      {nullptr, true},
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"SWR (LLVM 11.0.1, 256 bits)", true},
      {"GDI Generic", true},
      {"D3D12 (Microsoft Basic Render Driver)", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6800 (navi21, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"virgl (ANGLE (NVIDIA, NVIDIA GeForce GTX 1080))", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DrawingPresentPath::isSoftwareRenderer(c.name), c.software)
        << (c.name != nullptr ? c.name : "(none)");
  }
}

}  // namespace
