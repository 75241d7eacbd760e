#pragma once

// Reserving a large list's memory backed by huge pages before it is first written, and faulting
// in a part of it with one call: a million-triangle model touches hundreds of megabytes, and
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

  // Faults in the pages of `list`'s elements `from` to `from + count` (within its capacity, not
  // yet written) with one call rather than a trap a page: for a list filled a block at a time,
  // each block's pages made resident just before it is written, so that their clearing is still
  // in the cache when the block is written (faulting in a whole list at once first costs as much
  // again as building it). Not for a guessed count, whose unused pages it would make resident.
  template <typename T>
  static void populate(std::vector<T>& list, size_t from, size_t count) {
#ifdef MADV_POPULATE_WRITE
    // Whole pages: the few bytes either side belong to the same mapping, and a populated page
    // keeps its contents. Kernels before 5.14 refuse the advice, and nothing changes.
    constexpr uintptr_t kPage = 4096;
    auto* base = reinterpret_cast<char*>(list.data() + from);
    const size_t lead = reinterpret_cast<uintptr_t>(base) % kPage;
    const size_t bytes = count * sizeof(T);
    if (bytes >= kPage) madvise(base - lead, bytes + lead, MADV_POPULATE_WRITE);
#else
    (void)list;
    (void)from;
    (void)count;
#endif
  }
};
