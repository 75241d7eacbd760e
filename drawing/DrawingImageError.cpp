/*
 * Joins file and reason into one message and keeps both separately.
 */
#include "DrawingImageError.h"

DrawingImageError::DrawingImageError(const std::string& file, const std::string& reason)
    : std::runtime_error(file + ": " + reason), file_(file), reason_(reason) {}
