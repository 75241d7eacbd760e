#pragma once

// The one file reader every reader stands on, knowing nothing of what the bytes mean: a file by
// UTF-8 name, a directory refused, and a stream that is not a regular file (a pipe, a device)
// refused past 256 MiB instead of filling the memory. Failures throw the base DrawingError naming
// the file, with the code cannotRead (or tooLarge for an endless stream); each entry point turns
// it into its own documented kind once (DrawingImageError, DrawingModelError).

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class DrawingFileBytes {
 public:
  explicit DrawingFileBytes(const std::string& filename);

  // The whole of a file.
  static std::string read(const std::string& filename);
  // Refuses text that is UTF-16 (a byte-order mark FF FE or FE FF: every other byte zero).
  static void refuseUtf16(std::string_view text, const std::string& filename);

  std::FILE* file() const { return file_.get(); }
  const std::string& name() const { return name_; }
  // The size of a regular file; nothing for a stream, whose size is not known in advance.
  std::optional<size_t> regularSize() const;
  // `bytes` (what was read of the file already) followed by the rest of the file.
  std::string rest(std::string bytes);

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  [[noreturn]] void refuse(const std::string& reason) const;
  std::string name_;
  std::unique_ptr<std::FILE, Closer> file_;
};
