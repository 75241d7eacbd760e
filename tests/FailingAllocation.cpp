/*
 * Replaces the global operator new and delete with malloc and free, refusing each request whose
 * size reaches an atomic threshold.
 */
#include "FailingAllocation.h"

#include <cstdint>
#include <cstdlib>
#include <new>

std::atomic<size_t> failingAllocation{SIZE_MAX};

void* operator new(size_t size) {
  if (size >= failingAllocation.load()) throw std::bad_alloc();
  // malloc(0) may return null, which would be taken for exhaustion here, so a request for zero
  // bytes asks for one.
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
  if (size >= failingAllocation.load()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept {
  std::free(memory);
}
