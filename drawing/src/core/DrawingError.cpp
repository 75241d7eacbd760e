// The error family's constructor: its code, file, line and reason, and the message made of them.

#include "DrawingError.h"

DrawingError::DrawingError(Code code, const std::string& file, size_t line,
                           const std::string& reason)
    : std::runtime_error(file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " +
                         reason),
      code_(code),
      file_(file),
      line_(line),
      reason_(reason) {}
