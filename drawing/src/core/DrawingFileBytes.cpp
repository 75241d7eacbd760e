// Reading a whole file (or a pipe, within a limit) for the readers.

#include "DrawingFileBytes.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "DrawingFilePath.h"
#include "DrawingImageError.h"

namespace {

// The most read from a file whose size is not known in advance.
constexpr size_t kMaxStreamBytes = size_t{256} << 20;

}  // namespace

DrawingFileBytes::DrawingFileBytes(const std::string& filename)
    : name_(filename), file_(DrawingFilePath::open(filename, "rb")) {
  if (!file_) {
    const int error = errno;
    // Windows does not open a directory at all (EACCES): say what it is, as elsewhere.
    std::error_code ignored;
    if (std::filesystem::is_directory(DrawingFilePath::of(filename), ignored)) {
      DrawingImageError::reject(filename, "is a directory", DrawingError::Code::cannotRead);
    }
    DrawingImageError::reject(filename, std::strerror(error), DrawingError::Code::cannotRead);
  }
}

DrawingFileBytes::DrawingFileBytes(std::FILE* file, const std::string& filename)
    : name_(filename), file_(file) {
  if (!file_) {
    DrawingImageError::reject(filename, std::strerror(errno), DrawingError::Code::cannotRead);
  }
}

std::string DrawingFileBytes::read(const std::string& filename) {
  return DrawingFileBytes(filename).rest(std::string());
}

// A regular file's size is known, so it goes in one read; anything else in pieces.
std::string DrawingFileBytes::rest(std::string bytes) {
  std::FILE* file = file_.get();
  struct stat info {};
  const bool known = fstat(fileno(file), &info) == 0;
  if (known && S_ISDIR(info.st_mode)) {
    DrawingImageError::reject(name_, "is a directory", DrawingError::Code::cannotRead);
  }
  const bool regular = known && S_ISREG(info.st_mode);
  if (regular && static_cast<unsigned long long>(info.st_size) > bytes.size()) {
    const size_t have = bytes.size();
    bytes.resize(static_cast<size_t>(info.st_size));
    bytes.resize(have + std::fread(bytes.data() + have, 1, bytes.size() - have, file));
  }
  std::array<char, 65536> chunk;
  size_t got = 0;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) {
    bytes.append(chunk.data(), got);
    if (!regular && bytes.size() > kMaxStreamBytes) {
      DrawingImageError::reject(name_, "not a regular file, and longer than 256 MiB",
                                DrawingError::Code::tooLarge);
    }
  }
  if (std::ferror(file)) {
    DrawingImageError::reject(name_, "could not be read", DrawingError::Code::cannotRead);
  }
  return bytes;
}
