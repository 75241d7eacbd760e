/*
 * Builds the message from font and reason, and keeps both separately.
 */
#include "DrawingTextError.h"

DrawingTextError::DrawingTextError(const std::string& font, const std::string& reason)
    : std::runtime_error(font + ": " + reason), font_(font), reason_(reason) {}
