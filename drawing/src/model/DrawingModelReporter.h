#pragma once

// What the model loader assumed where a file left something out or named what is not there: a
// DrawingModelError ("file:line: reason", with its code) in the model's warnings, or, when loading
// strictly, thrown.

#include <cstddef>
#include <string>
#include <vector>

#include "DrawingModelError.h"

class DrawingModelReporter {
 public:
  DrawingModelReporter(std::vector<DrawingModelError>& warnings, bool strict)
      : warnings_(warnings), strict_(strict) {}
  // `line` 0 means the file as a whole.
  void warn(const std::string& file, size_t line, const std::string& reason,
            DrawingError::Code code = DrawingError::Code::malformed) const;
  bool strict() const { return strict_; }

 private:
  std::vector<DrawingModelError>& warnings_;
  bool strict_;
};
