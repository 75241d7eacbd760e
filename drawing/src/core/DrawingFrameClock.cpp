// The frame clock: pacing a loop to a period on a time source, and measuring its frames.

#include "DrawingFrameClock.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/threading.h>
#endif

#include <cmath>
#include <thread>
#include <utility>

namespace {

// The period of a rate, computed in double seconds and converted only once it is known to fit:
// a tiny rate's period would overflow the clock's integer ticks.
std::chrono::steady_clock::duration periodOf(double framesPerSecond) {
  constexpr double kLongestSeconds = 24 * 60 * 60;
  if (!(framesPerSecond > 0) || !std::isfinite(framesPerSecond)) {
    return std::chrono::steady_clock::duration::zero();
  }
  const double seconds = std::fmin(1.0 / framesPerSecond, kLongestSeconds);
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(seconds));
}

}  // namespace

DrawingFrameClock::TimeSource DrawingFrameClock::TimeSource::steady() {
#ifdef __EMSCRIPTEN__
  // On the page's own thread a sleep would hold the whole page: the wait goes back to the
  // browser (with ASYNCIFY), or there is none, as the browser's frame callbacks pace the frames.
  if (emscripten_is_main_browser_thread()) {
    return {[] { return Clock::now(); },
            [](Clock::time_point when) {
#if DRAWING_WEB_ASYNCIFY
              const auto left =
                  std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now());
              if (left.count() > 0) emscripten_sleep(static_cast<unsigned>(left.count()));
#else
              (void)when;
#endif
            }};
  }
#endif
  return {[] { return Clock::now(); },
          [](Clock::time_point when) { std::this_thread::sleep_until(when); }};
}

DrawingFrameClock::DrawingFrameClock(double framesPerSecond)
    : DrawingFrameClock(framesPerSecond, TimeSource::steady()) {}

DrawingFrameClock::DrawingFrameClock(double framesPerSecond, TimeSource source)
    : source_(std::move(source)), period_(periodOf(framesPerSecond)) {
  last_ = source_.now();
  due_ = last_ + period_;
}

double DrawingFrameClock::tick() {
  if (period_ > Clock::duration::zero()) {
    source_.sleepUntil(due_);
  }
  const Clock::time_point now = source_.now();
  // The next frame is due one period after this one was; a frame more than a period late starts
  // a fresh cadence instead of rushing the frames after it.
  due_ += period_;
  if (due_ < now) due_ = now + period_;
  lastFrameSeconds_ = std::chrono::duration<double>(now - last_).count();
  last_ = now;
  ++frames_;
  return lastFrameSeconds_;
}
