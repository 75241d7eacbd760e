#pragma once

// Runs a program's frames as a function called once a frame, for programs built for the browser
// without ASYNCIFY (the smaller, faster build): there a program's own while loop would never let
// the page run, so the browser calls the frame function each time it shows a frame instead (at
// the display's rate). On the desktop, and in the browser build with ASYNCIFY (where the plain
// loop works too), it is a plain loop. The frame function draws and calls renderFrame as a loop's
// body would; the program ends as in a loop: on Escape or the window's close (through
// pollForInputEvents or DrawingInputState), or with std::exit.

#include <functional>

class DrawingFrameLoop {
 public:
  // Calls `frame` once a frame, for ever; never returns.
  [[noreturn]] static void run(const std::function<void()>& frame);
};
