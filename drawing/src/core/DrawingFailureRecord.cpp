// This thread's latest failure of a call that returns false.

#include "DrawingFailureRecord.h"

#include <new>
#include <optional>
#include <utility>

namespace {

#ifdef __MINGW32__
// mingw-w64 runs a thread's thread_local destructors after the thread's storage for them is
// gone, and a record with a destructor crashed a worker thread (a recorder's) as it ended, now
// and then. There the record is a plain pointer, which needs no destructor; a thread that ends
// with a failure recorded leaves that one error behind.
DrawingError*& latest() noexcept {
  thread_local DrawingError* failure = nullptr;
  return failure;
}

void forget() noexcept {
  delete latest();
  latest() = nullptr;
}

void keep(DrawingError&& failure) noexcept {
  forget();
  latest() = new (std::nothrow) DrawingError(std::move(failure));
}

std::optional<DrawingError> copy() {
  if (latest() == nullptr) return std::nullopt;
  return *latest();
}
#else
std::optional<DrawingError>& latest() noexcept {
  thread_local std::optional<DrawingError> failure;
  return failure;
}

void forget() noexcept {
  latest().reset();
}

void keep(DrawingError&& failure) noexcept {
  latest().emplace(std::move(failure));
}

std::optional<DrawingError> copy() {
  return latest();
}
#endif

// How many entry points this thread is inside (a plain int, which needs no destructor).
int& depth() noexcept {
  thread_local int open = 0;
  return open;
}

}  // namespace

DrawingFailureRecord::Scope::Scope() noexcept {
  if (depth()++ == 0) forget();
}

DrawingFailureRecord::Scope::~Scope() {
  --depth();
}

bool DrawingFailureRecord::recorded() noexcept {
  return static_cast<bool>(latest());
}

void DrawingFailureRecord::store(DrawingError&& failure) noexcept {
  keep(std::move(failure));
}

std::optional<DrawingError> DrawingError::lastFailure() {
  return copy();
}
