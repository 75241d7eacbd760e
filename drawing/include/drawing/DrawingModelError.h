#pragma once

// What loading a model throws when a file cannot be read or holds something the loader cannot
// accept: the message names the file, the line where there is one, and the reason
// ("room.obj:12: the face refers to vertex 9, but only 8 are defined").

#include <cstddef>
#include <string>

#include "DrawingError.h"

class DrawingModelError : public DrawingError {
 public:
  // `line` 0 means the file as a whole.
  DrawingModelError(const std::string& file, size_t line, const std::string& reason,
                    Code code = Code::malformed);
};
