// The frame clock: the period it keeps for every kind of rate, and the schedule of ticks. Timing
// is checked only from below (a sleep never ends early), so a busy machine cannot fail it.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>
#include <vector>

#include "DrawingFrameClock.h"

namespace {

void busyFor(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

TEST(FrameClock, KeepsAPeriodForEveryRate) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    double framesPerSecond;
    double period;
  };
  for (const Case c :
       {Case{60, 1.0 / 60}, Case{0.5, 2}, Case{0, 0}, Case{-30, 0}, Case{nan, 0}, Case{infinity, 0},
        Case{-infinity, 0}, Case{1e300, 0},
        // Below one frame a day: a day (its period in nanoseconds would not fit).
        Case{1e-12, 86400}, Case{std::numeric_limits<double>::denorm_min(), 86400}}) {
    SCOPED_TRACE(c.framesPerSecond);
    EXPECT_NEAR(DrawingFrameClock(c.framesPerSecond).periodSeconds(), c.period, 1e-9);
  }
  EXPECT_NEAR(DrawingFrameClock().periodSeconds(), 1.0 / 60, 1e-9);
}

TEST(FrameClock, TicksWaitForTheNextFrameAndMeasureIt) {
  constexpr double kPeriod = 0.05;
  DrawingFrameClock clock(1 / kPeriod);
  EXPECT_EQ(clock.frames(), 0u);
  EXPECT_EQ(clock.framesPerSecond(), 0.0);
  const double first = clock.tick();
  EXPECT_GE(first, kPeriod - 1e-3) << "the first tick waits a period from construction";
  EXPECT_EQ(clock.frameSeconds(), first);
  EXPECT_DOUBLE_EQ(clock.framesPerSecond(), 1 / first);

  // A frame that runs late is not waited for; the next one then gets a whole period of its own
  // instead of being rushed to catch up.
  busyFor(3 * kPeriod);
  EXPECT_GE(clock.tick(), 3 * kPeriod);
  EXPECT_GE(clock.tick(), kPeriod - 1e-3);
  EXPECT_EQ(clock.frames(), 3u);
}

TEST(FrameClock, WithoutARateOnlyMeasures) {
  DrawingFrameClock clock(0);
  busyFor(0.02);
  const double measured = clock.tick();
  EXPECT_GE(measured, 0.02);
  EXPECT_GE(clock.tick(), 0.0);
  EXPECT_EQ(clock.frames(), 2u);
}

// On a time source the test drives: every wait it asks for is recorded, and it wakes `late`
// after the moment it asked for; the program's own work moves the time on by hand.
struct DrivenTime {
  using Clock = DrawingFrameClock::Clock;
  Clock::time_point now{};
  Clock::duration late{};
  std::vector<Clock::time_point> waitedUntil;

  DrawingFrameClock::TimeSource source() {
    return {[this] { return now; },
            [this](Clock::time_point when) {
              waitedUntil.push_back(when);
              if (now < when) now = when + late;
            }};
  }
};

using std::chrono::milliseconds;

// Each tick measures from the previous one (the first from construction), whatever the frame's
// own work took; a frame's waiting ends when the next one is due.
TEST(FrameClock, EachTickMeasuresFromThePreviousTick) {
  DrivenTime time;
  const auto start = time.now;
  DrawingFrameClock clock(100, time.source());  // a 10 ms period
  struct Step {
    milliseconds work;
    double measured;  // seconds
  };
  for (const Step step : {Step{milliseconds(3), 0.010}, Step{milliseconds(0), 0.010},
                          Step{milliseconds(9), 0.010}, Step{milliseconds(15), 0.015}}) {
    time.now += step.work;
    EXPECT_DOUBLE_EQ(clock.tick(), step.measured) << step.work.count() << " ms of work";
  }
  EXPECT_EQ(time.waitedUntil.front(), start + milliseconds(10));
  EXPECT_EQ(clock.frames(), 4u);
}

// Woken a little late, the next frame is still due a period after the last was due (the cadence
// holds); a frame more than a period late starts a fresh cadence from its own end.
TEST(FrameClock, ALateWakeUpKeepsTheCadenceAndALateFrameStartsAfresh) {
  DrivenTime time;
  const auto start = time.now;
  time.late = milliseconds(4);
  DrawingFrameClock clock(100, time.source());
  EXPECT_DOUBLE_EQ(clock.tick(), 0.014);  // woke at 14 ms
  EXPECT_DOUBLE_EQ(clock.tick(), 0.010);  // due at 20, woke at 24
  EXPECT_EQ(time.waitedUntil, (std::vector<DrivenTime::Clock::time_point>{
                                  start + milliseconds(10), start + milliseconds(20)}));
  time.late = milliseconds(0);
  time.now += milliseconds(17);  // a frame that runs past its due time (30) by more than a period
  EXPECT_DOUBLE_EQ(clock.tick(), 0.017);  // not waited for: at 41
  EXPECT_DOUBLE_EQ(clock.tick(), 0.010);  // then a whole period: due at 51, not 40
  EXPECT_EQ(time.waitedUntil.back(), start + milliseconds(51));
}

// Without a rate the clock never asks to wait; it measures on the same source.
TEST(FrameClock, WithoutARateNeverWaits) {
  DrivenTime time;
  DrawingFrameClock clock(0, time.source());
  time.now += milliseconds(7);
  EXPECT_DOUBLE_EQ(clock.tick(), 0.007);
  EXPECT_DOUBLE_EQ(clock.tick(), 0.0);
  EXPECT_TRUE(time.waitedUntil.empty());
}

}  // namespace
