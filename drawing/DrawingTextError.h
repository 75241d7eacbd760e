#pragma once

// What DrawingText throws when its font cannot be opened or text cannot be drawn: the message
// names the font file and the reason ("/fonts/x.ttf: Couldn't open /fonts/x.ttf").

#include <stdexcept>
#include <string>

class DrawingTextError : public std::runtime_error {
 public:
  DrawingTextError(const std::string& font, const std::string& reason);

  const std::string& font() const { return font_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string font_;
  std::string reason_;
};
