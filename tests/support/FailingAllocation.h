#pragma once

// Makes allocations fail on purpose: linked into a test program, it replaces operator new so
// that every allocation of at least `failingAllocation` bytes, on any thread, throws
// std::bad_alloc. SIZE_MAX (the start) lets all through. With `sparingThisThread` set, the
// thread that set it is spared: only the others' allocations fail (to reach worker threads).

#include <atomic>
#include <cstddef>

extern std::atomic<size_t> failingAllocation;
extern std::atomic<bool> sparingThisThread;
// Sets `sparingThisThread` and records the calling thread as the one spared.
void spareThisThread(bool spare);
