#pragma once

// What reading an image file throws when the file cannot be read or is not a valid image: the
// message names the file and the reason ("frame.png: truncated raster").

#include <stdexcept>
#include <string>

class DrawingImageError : public std::runtime_error {
 public:
  DrawingImageError(const std::string& file, const std::string& reason);

  const std::string& file() const { return file_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string file_;
  std::string reason_;
};
