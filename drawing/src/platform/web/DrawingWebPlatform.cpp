// The browser's screen, process and files: the frame on the page's canvas, the browser given its
// turn, its frame callbacks, saved files offered as downloads, and an exit that ends the page's
// runtime.

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/threading.h>

#include <cstdlib>
#include <thread>

#include "DrawingPlatform.h"
#include "DrawingWebCanvas.h"
#include "DrawingWebDownload.h"

namespace {

void callFrame(void* frame) {
  (*static_cast<std::function<void()>*>(frame))();
}

}  // namespace

void DrawingPlatform::beforeVideo() {
  // In a page the keyboard is the canvas's only while it has the focus: the page's own fields and
  // the browser's shortcuts keep working. A program or the environment may choose otherwise.
  SDL_SetHintWithPriority(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas", SDL_HINT_DEFAULT);
}

bool DrawingPlatform::presentInPage(SDL_Window* window, const uint32_t* pixels, size_t words,
                                    size_t width, size_t height) {
  DrawingWebCanvas::present(window, pixels, words, width, height);
  return true;
}

void DrawingPlatform::afterFrame() {
  DrawingWebCanvas::yieldToBrowser();
}

void DrawingPlatform::idlePoll() {
  DrawingWebCanvas::idlePoll();
}

void DrawingPlatform::runFrames(const std::function<void()>& frame) {
  DrawingWebCanvas::runByFrameLoop();
  // Frame callbacks at the display's rate; the call unwinds the program's stack and never
  // returns, so the function is kept where the callbacks find it.
  static std::function<void()> kept;
  kept = frame;
  emscripten_set_main_loop_arg(callFrame, &kept, 0, 1);
  __builtin_unreachable();
}

std::function<void(std::chrono::steady_clock::time_point)> DrawingPlatform::sleeperForThisThread() {
  using Clock = std::chrono::steady_clock;
  // On the page's own thread a sleep would hold the whole page: the wait goes back to the
  // browser (with ASYNCIFY), or there is none, as the browser's frame callbacks pace the frames.
  if (emscripten_is_main_browser_thread()) {
    return [](Clock::time_point when) {
#if DRAWING_WEB_ASYNCIFY
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now());
      if (left.count() > 0) emscripten_sleep(static_cast<unsigned>(left.count()));
#else
      (void)when;
#endif
    };
  }
  return [](Clock::time_point when) { std::this_thread::sleep_until(when); };
}

void DrawingPlatform::endProcess(int status) {
  // In a page the browser's frame callbacks (DrawingFrameLoop) keep the runtime alive past a
  // plain exit; this exit ends it whatever holds it, as std::exit ends a process.
  emscripten_force_exit(status);
  std::exit(status);
}

void DrawingPlatform::fileWritten(const std::string& path) noexcept {
  DrawingWebDownload::offer(path);
}

std::FILE* DrawingPlatform::openFile(const std::string& name, const char* mode) {
  return std::fopen(name.c_str(), mode);
}

bool DrawingPlatform::windowsMayOpenHidden() {
  return true;
}
