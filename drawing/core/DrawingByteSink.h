#pragma once

// Where every writer's bytes go: a file (created or replaced, by UTF-8 name) or memory. A sink
// never throws: a failed open, write, seek or close, or running out of memory, makes it fail,
// and finish() says whether everything went through. guard() runs a writer's own work (which may
// allocate) under the same promise.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

class DrawingByteSink {
 public:
  static DrawingByteSink toFile(const std::string& filename) noexcept;
  static DrawingByteSink toMemory() noexcept;

  bool ok() const noexcept { return ok_; }
  bool write(const void* data, size_t size) noexcept;
  bool write(const std::string& bytes) noexcept { return write(bytes.data(), bytes.size()); }
  // Where the next write goes, counted from the first byte; seek moves it within what has been
  // written (to patch a header once a size is known).
  size_t position() const noexcept { return at_; }
  bool seek(size_t offset) noexcept;
  // Closes a file; true when every step succeeded. The sink takes no writes after.
  bool finish() noexcept;
  // What a memory sink holds.
  const std::string& bytes() const noexcept { return memory_; }

  // Runs `work` (which returns bool); false when it returns false or runs out of memory.
  template <typename Work>
  static bool guard(Work&& work) noexcept {
    try {
      return work();
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

 private:
  struct Closer {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
  };
  DrawingByteSink() = default;

  std::unique_ptr<std::FILE, Closer> file_;
  std::string memory_;
  size_t at_ = 0;
  size_t end_ = 0;
  bool ok_ = true;
  bool finished_ = false;
};
