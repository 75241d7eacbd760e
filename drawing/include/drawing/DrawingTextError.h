#pragma once

// What DrawingText throws when its font cannot be opened or text cannot be drawn: the message
// names the font file and the reason ("/fonts/x.ttf: Couldn't open /fonts/x.ttf").

#include <string>

#include "DrawingError.h"

class DrawingTextError : public DrawingError {
 public:
  DrawingTextError(const std::string& font, const std::string& reason,
                   Code code = Code::cannotRead);

  const std::string& font() const { return file(); }
};
