#pragma once

// The whole text of a model or material file, read once and viewed in place. A regular file is
// mapped into memory where the system can (no copy, no zeroing: its pages come straight from
// the page cache); anything else is read by core's one file reader (DrawingFileBytes: a pipe
// whole, a stream refused past 256 MiB, a directory refused, UTF-16 refused), and text given in
// memory is kept as it is. The reader's failures become the loader's here, once: a
// DrawingModelError with the reader's reason and code, naming the file and, when another file
// named it, that file and its line.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class DrawingFileText {
 public:
  // Reads the file at `path`; `from` and `line` name the file and line that referred to it
  // (empty and 0 for the file the caller asked for).
  DrawingFileText(const std::string& path, const std::string& from, size_t line);
  // Text given in memory for `path`; std::nullopt stands for a file that does not exist.
  DrawingFileText(std::optional<std::string> bytes, const std::string& path,
                  const std::string& from, size_t line);
  DrawingFileText(const DrawingFileText&) = delete;
  DrawingFileText& operator=(const DrawingFileText&) = delete;
  ~DrawingFileText();

  // The text, after a UTF-8 byte-order mark if it starts with one.
  std::string_view view() const;

 private:
  std::string_view whole() const;
  void release() noexcept;
  void* mapped_ = nullptr;
  size_t size_ = 0;
  std::string owned_;  // text read or given in memory
};
