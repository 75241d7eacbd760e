#pragma once

// Deflate's bit stream (RFC 1951, 3.1.1): bits go in from the least significant end of a 64-bit
// buffer, and whole bytes move out with one unaligned 8-byte store. After a flush at most 7 bits
// are pending, so 57 more can be added before the next. Hot loops copy the state into a local
// (State), so that the compiler keeps it in registers instead of reloading it after every store
// of bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// The encoder's hot helpers are inlined into each instruction set's entry points, so that they
// are compiled for it there.
#if defined(__GNUC__)
#define DRAWING_INLINE inline __attribute__((always_inline))
#else
#define DRAWING_INLINE inline
#endif

class DrawingDeflateBitWriter {
 public:
  // Bytes whose new elements are left unset when it grows: every byte the writer hands on is
  // written first, so the zeros a plain vector would write are wasted, and the pages of its
  // room are touched only as they fill.
  template <class T>
  struct UnsetAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
      using other = UnsetAllocator<U>;
    };
    UnsetAllocator() = default;
    template <class U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* at) noexcept {
      ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args>
    void construct(U* at, Args&&... args) {
      ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
  };
  using Bytes = std::vector<unsigned char, UnsetAllocator<unsigned char>>;

  struct State {
    unsigned char* at;
    uint64_t buffer;
    uint64_t filled;  // bits pending in `buffer`; 64-bit, so that it adds to `at` as it is

    DRAWING_INLINE void add(uint64_t bits, uint64_t count) {
      buffer |= bits << filled;
      filled += count;
    }
    DRAWING_INLINE void flush() {
      std::memcpy(at, &buffer, 8);
      at += filled >> 3;
      buffer = filled >= 64 ? 0 : buffer >> (filled & 56);
      filled &= 7;
    }
    // flush() when fewer than 64 bits are pending, as in a loop that adds at most 56 after a
    // flush: the shift needs no guard.
    DRAWING_INLINE void flushPartial() {
      std::memcpy(at, &buffer, 8);
      const uint64_t whole = filled & ~uint64_t{7};
      at += whole >> 3;
      buffer >>= whole;
      filled &= 7;
    }
    DRAWING_INLINE void put(uint64_t bits, uint64_t count) {
      add(bits, count);
      flush();
    }
  };

  explicit DrawingDeflateBitWriter(Bytes& out) : out_(out), state{out.data(), 0, 0} {}
  // Room for `bytes` more bytes of output (and the 8-byte stores) without a check per write.
  void reserve(size_t bytes) {
    const size_t used = static_cast<size_t>(state.at - out_.data());
    if (out_.size() < used + bytes + 16) {
      out_.resize(std::max(out_.size() * 2, used + bytes + 16));
      state.at = out_.data() + used;
    }
  }
  DRAWING_INLINE void put(uint64_t bits, uint64_t count) { state.put(bits, count); }
  // Pads to a whole byte and writes out what is pending.
  void alignToByte() {
    state.filled = (state.filled + 7) & ~uint64_t{7};
    state.flush();
  }
  // Pads to a whole byte and trims the output to what was written.
  void end() {
    alignToByte();
    out_.resize(static_cast<size_t>(state.at - out_.data()));
  }

 private:
  Bytes& out_;

 public:
  State state;
};
