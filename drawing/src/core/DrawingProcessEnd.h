#pragma once

// Ending the process with a message, as printMessageAndQuit does for a program and SDL's start-up
// failures do for the windows: one line on standard output, then the platform's end of the
// process.

#include <string>

struct DrawingProcessEnd {
  // `message` (followed by a blank and `detail` when detail is not null) and std::endl to
  // std::cout, then the end with status 1 with a detail, 0 without.
  [[noreturn]] static void withMessage(const std::string& message, const char* detail);
};
