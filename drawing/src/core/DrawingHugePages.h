#pragma once

// Reserving a large list's memory backed by huge pages (and, for an exact count, faulted in at
// once) before it is first written: a million-triangle model touches hundreds of megabytes, and
// faulting them in 4 KiB at a time costs more than building the triangles. Advice only: nothing
// changes where it is not taken.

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

  // The same for a list that will hold exactly `count` elements, its pages faulted in with one
  // call rather than a trap a page: that halves the cost of building a million triangles when no
  // huge page is to be had. Not for a guessed count, whose unused pages it would make resident.
  template <typename T>
  static void reserveExactly(std::vector<T>& list, size_t count) {
    reserve(list, count);
#ifdef MADV_POPULATE_WRITE
    // Whole pages: the few bytes either side belong to the same mapping, and a populated page
    // keeps its contents. Kernels before 5.14 refuse the advice, and nothing changes.
    constexpr uintptr_t kPage = 4096;
    auto* base = reinterpret_cast<char*>(list.data());
    const size_t lead = reinterpret_cast<uintptr_t>(base) % kPage;
    const size_t bytes = count * sizeof(T);
    if (bytes >= kPage) madvise(base - lead, bytes + lead, MADV_POPULATE_WRITE);
#endif
  }
};
