#pragma once

// The one family the library's readers and loaders throw: what failed (a file, or a font), the
// line where there is one, the reason in words, and a code callers can test instead of matching
// the message. The message reads "file:line: reason" (the line only where there is one).
// DrawingImageError, DrawingTextError and DrawingModelError are its members.

#include <cstddef>
#include <stdexcept>
#include <string>

class DrawingError : public std::runtime_error {
 public:
  enum class Code {
    cannotRead,     // the file is missing, is a directory, or could not be read
    unknownFormat,  // the content is of no kind this reader reads
    unsupported,    // a recognised kind, in a variant that is not read
    malformed,      // damaged, truncated or inconsistent content
    tooLarge,       // past a size the library accepts
    outOfMemory,    // the memory for the result could not be had
  };

  // `line` 0 means the file as a whole.
  DrawingError(Code code, const std::string& file, size_t line, const std::string& reason);

  Code code() const { return code_; }
  const std::string& file() const { return file_; }
  size_t line() const { return line_; }
  // The reason alone, without the file and line.
  const std::string& reason() const { return reason_; }

 private:
  Code code_;
  std::string file_;
  size_t line_;
  std::string reason_;
};
