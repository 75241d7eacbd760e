// The desktop's screen and process: SDL's renderer presents, a loop runs the frames, a thread
// sleeps, std::exit ends the process.

#include <cstdlib>
#include <thread>

#include "DrawingPlatform.h"

void DrawingPlatform::beforeVideo() {}

bool DrawingPlatform::presentInPage(SDL_Window*, const uint32_t*, size_t, size_t, size_t) {
  return false;
}

void DrawingPlatform::afterFrame() {}

void DrawingPlatform::idlePoll() {}

void DrawingPlatform::runFrames(const std::function<void()>& frame) {
  for (;;) frame();
}

std::function<void(std::chrono::steady_clock::time_point)> DrawingPlatform::sleeperForThisThread() {
  return [](std::chrono::steady_clock::time_point when) { std::this_thread::sleep_until(when); };
}

void DrawingPlatform::endProcess(int status) {
  std::exit(status);
}

void DrawingPlatform::fileWritten(const std::string&) noexcept {}
