#include "DrawingFrameClock.h"

#include <cmath>
#include <thread>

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

DrawingFrameClock::DrawingFrameClock(double framesPerSecond)
    : period_(periodOf(framesPerSecond)), due_(Clock::now() + period_), last_(Clock::now()) {}

double DrawingFrameClock::tick() {
  if (period_ > Clock::duration::zero()) {
    std::this_thread::sleep_until(due_);
  }
  const Clock::time_point now = Clock::now();
  // The next frame is due one period after this one was; a frame more than a period late starts
  // a fresh cadence instead of rushing the frames after it.
  due_ += period_;
  if (due_ < now) due_ = now + period_;
  lastFrameSeconds_ = std::chrono::duration<double>(now - last_).count();
  last_ = now;
  ++frames_;
  return lastFrameSeconds_;
}
