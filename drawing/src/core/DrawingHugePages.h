#pragma once

// Reserving a large list's memory backed by huge pages before it is first written: a
// million-triangle model touches hundreds of megabytes, and faulting them in 4 KiB at a time
// costs more than building the triangles. Advice only: nothing changes where it is not taken.

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include <cstddef>
#include <cstdint>
#include <vector>

class DrawingHugePages {
 public:
  template <typename T>
  static void reserve(std::vector<T>& list, size_t count) {
    list.reserve(count);
    constexpr uintptr_t kHuge = uintptr_t{2} << 20;
    auto* base = reinterpret_cast<char*>(list.data());
    const uintptr_t misalignment = reinterpret_cast<uintptr_t>(base) % kHuge;
    const size_t skip = misalignment == 0 ? 0 : kHuge - misalignment;
    const size_t bytes = count * sizeof(T);
#ifdef MADV_HUGEPAGE
    if (bytes > skip + kHuge) {
      madvise(base + skip, (bytes - skip) / kHuge * kHuge, MADV_HUGEPAGE);
    }
#else
    (void)skip;
    (void)bytes;
#endif
  }
};
