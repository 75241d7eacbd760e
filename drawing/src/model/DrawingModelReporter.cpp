// The loader's warnings, and in strict mode the error each becomes.

#include "DrawingModelReporter.h"

#include "DrawingModelError.h"

void DrawingModelReporter::warn(const std::string& file, size_t line,
                                const std::string& reason) const {
  if (strict_) throw DrawingModelError(file, line, reason);
  warnings_.push_back(line == 0 ? file + ": " + reason
                                : file + ":" + std::to_string(line) + ": " + reason);
}
