// This thread's latest failure of a call that returns false.

#include "DrawingFailureRecord.h"

#include <optional>
#include <utility>

namespace {

std::optional<DrawingError>& latest() noexcept {
  thread_local std::optional<DrawingError> failure;
  return failure;
}

}  // namespace

void DrawingFailureRecord::clear() noexcept {
  latest().reset();
}

bool DrawingFailureRecord::recorded() noexcept {
  return latest().has_value();
}

void DrawingFailureRecord::store(DrawingError&& failure) noexcept {
  latest().emplace(std::move(failure));
}

std::optional<DrawingError> DrawingError::lastFailure() {
  return latest();
}
