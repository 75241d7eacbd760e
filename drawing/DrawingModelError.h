#pragma once

// What loading a model throws when a file cannot be read or holds something the loader cannot
// accept: the message names the file, the line where there is one, and the reason
// ("room.obj:12: the face refers to vertex 9, but only 8 are defined").

#include <cstddef>
#include <stdexcept>
#include <string>

class DrawingModelError : public std::runtime_error {
 public:
  // `line` 0 means the file as a whole.
  DrawingModelError(const std::string& file, size_t line, const std::string& reason);

  const std::string& file() const { return file_; }
  size_t line() const { return line_; }
  // The reason alone, without the file and line.
  const std::string& reason() const { return reason_; }

 private:
  std::string file_;
  size_t line_;
  std::string reason_;
};
