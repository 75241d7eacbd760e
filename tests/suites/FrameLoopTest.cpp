// The frame loop: the frame function called once a frame, in order, until the program ends or it
// throws.

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <stdexcept>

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

// A frame function that throws ends the loop there: the exception reaches run's caller as it was
// thrown, and the frame function is not called again.
TEST(FrameLoop, AnExceptionFromTheFrameFunctionReachesTheCaller) {
  EXPECT_EXIT(
      {
        int frames = 0;
        try {
          DrawingFrameLoop::run([&frames] {
            std::cerr << "frame " << ++frames << std::endl;
            if (frames == 3) throw std::runtime_error("the third frame failed");
            if (frames > 3) std::_Exit(1);
          });
        } catch (const std::runtime_error& error) {
          std::cerr << "caught: " << error.what() << std::endl;
          std::_Exit(0);
        }
        std::_Exit(2);
      },
      ::testing::ExitedWithCode(0),
      "^frame 1\nframe 2\nframe 3\ncaught: the third frame failed\n$");
}
