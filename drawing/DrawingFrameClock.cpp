#include "DrawingFrameClock.h"

#include <thread>

DrawingFrameClock::DrawingFrameClock(double framesPerSecond)
    : period_(framesPerSecond > 0 ? std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(1.0 / framesPerSecond))
                                  : Clock::duration::zero()),
      due_(Clock::now() + period_),
      last_(Clock::now()) {}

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
