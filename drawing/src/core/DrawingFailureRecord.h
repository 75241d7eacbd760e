#pragma once

// This thread's record of why the latest call that returns false did so, which
// DrawingError::lastFailure() reads. Each such entry point opens a Scope as it starts, which
// clears the record (only the outermost does, so a save that calls another save keeps one
// record); its first failure is recorded (a later one, such as a close after a failed write,
// does not replace it). Recording never throws, so that calls that promise not to can use it
// anywhere, out of memory included.

#include <string>
#include <type_traits>

#include "DrawingError.h"

struct DrawingFailureRecord {
  // Held for the length of an entry point that returns false and leaves its reason here.
  class Scope {
   public:
    Scope() noexcept;
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };

  static bool recorded() noexcept;
  // Records the failure of `what` (a file's name, or the call's owner) for `reason`, a string or
  // a function that makes one (called only when nothing is recorded yet), unless something is
  // recorded already; when there is no memory for it, nothing is. Always false, for
  // `return record(...)`.
  template <typename What, typename Reason>
  static bool record(DrawingError::Code code, const What& what, Reason&& reason) noexcept {
    if (recorded()) return false;
    try {
      if constexpr (std::is_invocable_v<Reason>) {
        store(DrawingError(code, std::string(what), 0, std::string(reason())));
      } else {
        store(DrawingError(code, std::string(what), 0, std::string(reason)));
      }
    } catch (...) {
      // no memory for the message: the false still stands
    }
    return false;
  }

 private:
  static void store(DrawingError&& failure) noexcept;
};
