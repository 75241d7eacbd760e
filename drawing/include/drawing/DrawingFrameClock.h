#pragma once

// Paces an application's loop at a target frame rate and measures how long frames take. Call
// tick() once per frame, after renderFrame: it sleeps until the next frame is due and returns
// the time since the previous tick. A frame that runs late starts the next one at once, without
// trying to catch up. Needs no SDL; steady-clock time, or a time source of the caller's (a test
// that drives the clock, a program that replays recorded frames).

#include <chrono>
#include <cstdint>
#include <functional>

class DrawingFrameClock {
 public:
  using Clock = std::chrono::steady_clock;
  // Where the clock reads the time and how it waits for a moment: by default the steady clock
  // and std::this_thread::sleep_until.
  struct TimeSource {
    std::function<Clock::time_point()> now;
    std::function<void(Clock::time_point)> sleepUntil;
    static TimeSource steady();
  };

  // 60 frames a second unless told otherwise. A rate that is not a positive finite number (0,
  // negative, NaN, infinity) means "do not wait", only measure; a positive rate below one frame
  // a day waits a day a frame (the longest period it keeps).
  explicit DrawingFrameClock(double framesPerSecond = 60.0);
  // The same, on the given time source (both of its functions set).
  DrawingFrameClock(double framesPerSecond, TimeSource source);

  // Waits until the next frame is due; the seconds since the previous tick (or construction).
  double tick();

  // The period tick() paces to, in seconds (0 when it does not wait).
  double periodSeconds() const { return std::chrono::duration<double>(period_).count(); }
  // The seconds the last tick measured, and the number of ticks so far.
  double frameSeconds() const { return lastFrameSeconds_; }
  uint64_t frames() const { return frames_; }
  // Frames per second over the last frame (0 before the first tick).
  double framesPerSecond() const { return lastFrameSeconds_ > 0 ? 1.0 / lastFrameSeconds_ : 0; }

 private:
  TimeSource source_;
  Clock::duration period_;
  Clock::time_point due_;
  Clock::time_point last_;
  double lastFrameSeconds_ = 0;
  uint64_t frames_ = 0;
};
