#pragma once

// The one family every failure the library chooses comes in: what failed (a file, a font, or the
// call itself), the line where there is one, the reason in words naming the values involved,
// and a code callers can test instead of matching the message. The message reads
// "file:line: reason" (the line only where there is one). It reaches a caller by one of three
// channels, one rule each:
// - thrown: a call that cannot go on throws its own member of the family: DrawingImageError
//   (reading images and light), DrawingModelError (loading models), DrawingTextError (fonts),
//   DrawingUsageError (an argument the call cannot act on);
// - false, and why: a call that can go on (every save, the display controls) returns false, the
//   PNG encoder an empty vector, and lastFailure() on the same thread says why until the next
//   such call starts;
// - a recorder's: start, add and finish return false, and the recorder's failure() keeps the
//   first failure of the recording until the next start.

#include <cstddef>
#include <optional>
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
    cannotWrite,    // a file could not be created, written or closed
    badArgument,    // a value the call takes states nothing it can do (a scale of -1, say)
    sizeMismatch,   // two things that must be the same size are not
  };

  // `line` 0 means the file as a whole.
  DrawingError(Code code, const std::string& file, size_t line, const std::string& reason);

  Code code() const { return code_; }
  const std::string& file() const { return file_; }
  size_t line() const { return line_; }
  // The reason alone, without the file and line.
  const std::string& reason() const { return reason_; }

  // Why the latest save, PNG encoding or display control on this thread returned false, or
  // nothing if the latest such call succeeded.
  static std::optional<DrawingError> lastFailure();

 private:
  Code code_;
  std::string file_;
  size_t line_;
  std::string reason_;
};
