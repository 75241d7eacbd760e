// The frame clock: the period it keeps for every kind of rate, and the schedule of ticks. Timing
// is checked only from below (a sleep never ends early), so a busy machine cannot fail it.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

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

}  // namespace
