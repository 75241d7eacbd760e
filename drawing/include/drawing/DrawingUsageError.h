#pragma once

// What a call throws when its arguments state nothing it can do: a value outside its range, two
// things that must be the same size and are not, a frame too large. file() is the call's owner
// and the message names the values ("DrawingCanvas: a depth buffer of 3 x 4 for a view of
// 5 x 6").

#include <string>

#include "DrawingError.h"

class DrawingUsageError : public DrawingError {
 public:
  DrawingUsageError(const std::string& owner, const std::string& reason, Code code);
  [[noreturn]] static void reject(const std::string& owner, const std::string& reason, Code code);
};
