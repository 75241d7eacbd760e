// The frame clock: pacing a loop to a period on a time source, and measuring its frames.

#include "DrawingFrameClock.h"

#include <cmath>
#include <utility>

#include "DrawingPlatform.h"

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
  // The platform's sleep for the thread that makes the clock (a page's own thread must not hold
  // the page).
  return {[] { return Clock::now(); }, DrawingPlatform::sleeperForThisThread()};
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
