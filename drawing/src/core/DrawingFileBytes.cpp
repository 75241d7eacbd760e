// Reading a whole file (or a pipe, within a limit) for the readers.

#include "DrawingFileBytes.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "DrawingError.h"
#include "DrawingFilePath.h"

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
      refuse("is a directory");
    }
    refuse(std::strerror(error));
  }
}

std::string DrawingFileBytes::read(const std::string& filename) {
  return DrawingFileBytes(filename).rest(std::string());
}

void DrawingFileBytes::refuseUtf16(std::string_view text, const std::string& filename) {
  if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF") {
    throw DrawingError(DrawingError::Code::cannotRead, filename, 0,
                       "UTF-16 text is not read; save the file as UTF-8");
  }
}

void DrawingFileBytes::refuse(const std::string& reason) const {
  throw DrawingError(DrawingError::Code::cannotRead, name_, 0, reason);
}

std::optional<size_t> DrawingFileBytes::regularSize() const {
  struct stat info {};
  if (fstat(fileno(file_.get()), &info) != 0) return std::nullopt;
  if (S_ISDIR(info.st_mode)) refuse("is a directory");
  if (!S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<size_t>(info.st_size);
}

// A regular file's size is known, so it goes in one read; anything else in pieces.
std::string DrawingFileBytes::rest(std::string bytes) {
  std::FILE* file = file_.get();
  const std::optional<size_t> size = regularSize();
  if (size && *size > bytes.size()) {
    const size_t have = bytes.size();
    bytes.resize(*size);
    bytes.resize(have + std::fread(bytes.data() + have, 1, bytes.size() - have, file));
  }
  std::array<char, 65536> chunk;
  size_t got = 0;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) {
    bytes.append(chunk.data(), got);
    if (!size && bytes.size() > kMaxStreamBytes) {
      throw DrawingError(DrawingError::Code::tooLarge, name_, 0,
                         "not a regular file, and longer than 256 MiB");
    }
  }
  if (std::ferror(file)) refuse("could not be read");
  return bytes;
}
