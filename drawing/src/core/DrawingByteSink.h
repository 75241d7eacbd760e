#pragma once

// Where every writer's bytes go: a file, created or replaced, by UTF-8 name (the only kind of
// sink there is; in the browser the file becomes a download once closed). A sink never
// throws: a failed open, write or close makes it fail, close() says whether everything went
// through, and the thread's failure record says why (cannotWrite, with the system's reason).
// guard() runs a writer's own work (which may allocate) under the same promise: running out of
// memory there is a false (and outOfMemory), not an exception.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

class DrawingByteSink {
 public:
  // A file sink that cannot open its file fails from the start; openError() is the errno the
  // open gave.
  static DrawingByteSink toFile(const std::string& filename) noexcept;

  bool ok() const noexcept { return ok_; }
  int openError() const noexcept { return openError_; }
  bool write(const void* data, size_t size) noexcept;
  bool write(const std::string& bytes) noexcept { return write(bytes.data(), bytes.size()); }
  // Closes a file; true when every step succeeded. The sink takes no writes after.
  bool close() noexcept;

  // Runs `attempt` (which returns bool) for writing `filename`; false when it returns false or
  // runs out of memory.
  template <typename Attempt>
  static bool guard(const std::string& filename, Attempt&& attempt) noexcept {
    try {
      return attempt();
    } catch (const std::bad_alloc&) {
      return outOfMemory(filename);
    }
  }

 private:
  struct Closer {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
  };
  DrawingByteSink() = default;
  static bool outOfMemory(const std::string& filename) noexcept;
  // Records why the file failed: `step` ("created", "written", "closed") and errno's reason.
  void recordFailure(const char* step, int error) const noexcept;

  std::string name_;

  std::unique_ptr<std::FILE, Closer> file_;
  bool ok_ = true;
  int openError_ = 0;
};
