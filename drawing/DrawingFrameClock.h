#pragma once

// Paces an application's loop at a target frame rate and measures how long frames take. Call
// tick() once per frame, after renderFrame: it sleeps until the next frame is due and returns
// the time since the previous tick. A frame that runs late starts the next one at once, without
// trying to catch up. Needs no SDL; plain steady-clock time.

#include <chrono>
#include <cstdint>

class DrawingFrameClock {
 public:
  // 60 frames a second unless told otherwise; 0 or less means "do not wait", only measure.
  explicit DrawingFrameClock(double framesPerSecond = 60.0);

  // Waits until the next frame is due; the seconds since the previous tick (or construction).
  double tick();

  // The seconds the last tick measured, and the number of ticks so far.
  double frameSeconds() const { return lastFrameSeconds_; }
  uint64_t frames() const { return frames_; }
  // Frames per second over the last frame (0 before the first tick).
  double framesPerSecond() const { return lastFrameSeconds_ > 0 ? 1.0 / lastFrameSeconds_ : 0; }

 private:
  using Clock = std::chrono::steady_clock;
  Clock::duration period_;
  Clock::time_point due_;
  Clock::time_point last_;
  double lastFrameSeconds_ = 0;
  uint64_t frames_ = 0;
};
