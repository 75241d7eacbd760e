/*
 * Builds the message once, as file:line: reason, or file: reason when the line is 0.
 */
#include "DrawingModelError.h"

DrawingModelError::DrawingModelError(const std::string& file, size_t line,
                                     const std::string& reason)
    : std::runtime_error(file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " +
                         reason),
      file_(file),
      line_(line),
      reason_(reason) {}
