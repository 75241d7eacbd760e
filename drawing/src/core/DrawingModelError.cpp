// The error the model loader throws.

#include "DrawingModelError.h"

DrawingModelError::DrawingModelError(const std::string& file, size_t line,
                                     const std::string& reason, Code code)
    : DrawingError(code, file, line, reason) {}
