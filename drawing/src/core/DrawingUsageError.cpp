// The error a call throws for arguments it cannot act on.

#include "DrawingUsageError.h"

DrawingUsageError::DrawingUsageError(const std::string& owner, const std::string& reason, Code code)
    : DrawingError(code, owner, 0, reason) {}

void DrawingUsageError::reject(const std::string& owner, const std::string& reason, Code code) {
  throw DrawingUsageError(owner, reason, code);
}
