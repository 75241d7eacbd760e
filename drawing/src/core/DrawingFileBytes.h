#pragma once

// A file opened for reading, as every reader reads it: by UTF-8 name, a directory refused, and a
// stream that is not a regular file (a pipe, a device) refused past 256 MiB instead of filling
// the memory. Failures throw DrawingImageError naming the file, with the code cannotRead (or
// tooLarge for an endless stream).

#include <cstdio>
#include <memory>
#include <string>

class DrawingFileBytes {
 public:
  explicit DrawingFileBytes(const std::string& filename);
  // A file already open (and now this object's to close), read by the same rule.
  DrawingFileBytes(std::FILE* file, const std::string& filename);

  // The whole of a file.
  static std::string read(const std::string& filename);

  std::FILE* file() const { return file_.get(); }
  const std::string& name() const { return name_; }
  // `bytes` (what was read of the file already) followed by the rest of the file.
  std::string rest(std::string bytes);

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::string name_;
  std::unique_ptr<std::FILE, Closer> file_;
};
