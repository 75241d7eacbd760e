// The loader's warnings, and in strict mode the error each becomes.

#include "DrawingModelReporter.h"

#include "DrawingModelError.h"

void DrawingModelReporter::warn(const std::string& file, size_t line, const std::string& reason,
                                DrawingError::Code code) const {
  if (strict_) throw DrawingModelError(file, line, reason, code);
  warnings_.emplace_back(file, line, reason, code);
}
