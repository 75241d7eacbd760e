#pragma once

// What reading an image file throws when the file cannot be read or is not a valid image: the
// message names the file and the reason ("frame.png: truncated raster").

#include <string>

#include "DrawingError.h"

class DrawingImageError : public DrawingError {
 public:
  DrawingImageError(const std::string& file, const std::string& reason,
                    Code code = Code::malformed);

  // Throws one: the failure helper every reader uses.
  [[noreturn]] static void reject(const std::string& file, const std::string& reason,
                                  Code code = Code::malformed);
};
