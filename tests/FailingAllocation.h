#pragma once

// Makes allocations fail on purpose: linked into a test program, it replaces operator new so
// that every allocation of at least `failingAllocation` bytes, on any thread, throws
// std::bad_alloc. SIZE_MAX (the start) lets all through.

#include <atomic>
#include <cstddef>

extern std::atomic<size_t> failingAllocation;
