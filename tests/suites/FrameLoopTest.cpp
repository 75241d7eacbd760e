// The frame loop: the frame function called once a frame, in order, until the program ends.

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "DrawingFrameLoop.h"

// The frame loop on the desktop: the frame function once a frame, in order, until the program
// ends from inside it (as Escape ends it through the window); run never returns.
TEST(FrameLoop, CallsTheFrameFunctionUntilTheProgramEnds) {
  EXPECT_EXIT(
      {
        int frames = 0;
        DrawingFrameLoop::run([&frames] {
          std::cerr << "frame " << ++frames << std::endl;
          // _Exit: the suite counts an exit() inside a test as a failure of the run
          if (frames == 3) std::_Exit(0);
        });
      },
      ::testing::ExitedWithCode(0), "^frame 1\nframe 2\nframe 3\n$");
}
