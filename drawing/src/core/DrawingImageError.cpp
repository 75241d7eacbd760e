// The error an image reader throws.

#include "DrawingImageError.h"

// Passes 0 as the line to DrawingError, where the model loader's error passes a real one.
DrawingImageError::DrawingImageError(const std::string& file, const std::string& reason, Code code)
    : DrawingError(code, file, 0, reason) {}

void DrawingImageError::reject(const std::string& file, const std::string& reason, Code code) {
  throw DrawingImageError(file, reason, code);
}
