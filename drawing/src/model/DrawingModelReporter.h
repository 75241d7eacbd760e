#pragma once

// What the model loader assumed where a file left something out or named what is not there: a
// warning "file:line: reason" in the model's list, or, when loading strictly, the
// DrawingModelError it stands for.

#include <cstddef>
#include <string>
#include <vector>

class DrawingModelReporter {
 public:
  DrawingModelReporter(std::vector<std::string>& warnings, bool strict)
      : warnings_(warnings), strict_(strict) {}
  // `line` 0 means the file as a whole.
  void warn(const std::string& file, size_t line, const std::string& reason) const;
  bool strict() const { return strict_; }

 private:
  std::vector<std::string>& warnings_;
  bool strict_;
};
