// The error text drawing throws.

#include "DrawingTextError.h"

DrawingTextError::DrawingTextError(const std::string& font, const std::string& reason, Code code)
    : DrawingError(code, font, 0, reason) {}
