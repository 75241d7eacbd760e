/*
 * Replaces the program's global operator new and delete with malloc and free behind a size check,
 * which can refuse a request by exception or, in the nothrow form, by nullptr. The default array
 * forms call these too.
 */
#include "FailingAllocation.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <thread>

std::atomic<size_t> failingAllocation{SIZE_MAX};
std::atomic<bool> sparingThisThread{false};

namespace {

std::thread::id sparedThread;

bool fails(size_t size) {
  if (size < failingAllocation.load()) return false;
  return !sparingThisThread.load() || std::this_thread::get_id() != sparedThread;
}

}  // namespace

void spareThisThread(bool spare) {
  // Stored before the flag is set, so a thread that sees the flag also sees this id.
  sparedThread = std::this_thread::get_id();
  sparingThisThread = spare;
}

void* operator new(size_t size) {
  if (fails(size)) throw std::bad_alloc();
  // malloc(0) may return null, which would pass for a failure.
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
  std::free(memory);
}

void operator delete(void* memory, size_t) noexcept {
  std::free(memory);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept {
  if (fails(size)) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept {
  std::free(memory);
}
