// Reading a model or material file's whole text once.

#include "DrawingFileText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <utility>

#include "DrawingFileBytes.h"
#include "DrawingFilePath.h"
#include "DrawingModelError.h"

#if __has_include(<sys/mman.h>)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#define DRAWING_MAPS_FILES 1
#else
#include <filesystem>
#endif

namespace {

DrawingModelError failure(const std::string& path, const std::string& from, size_t line,
                          const std::string& reason,
                          DrawingError::Code code = DrawingError::Code::cannotRead) {
  if (from.empty()) return DrawingModelError(path, 0, reason, code);
  return DrawingModelError(from, line, "cannot read " + path + ": " + reason, code);
}

// A file read as every reader reads one (a pipe whole, a stream up to 256 MiB), by name or
// from the descriptor already open on it; its failures keep the reader's reason and code.
std::string readStream(const std::string& path, const std::string& from, size_t line,
                       [[maybe_unused]] int descriptor = -1) {
  try {
#ifdef DRAWING_MAPS_FILES
    if (descriptor >= 0) {
      std::FILE* file = fdopen(descriptor, "rb");
      if (file == nullptr) ::close(descriptor);
      return DrawingFileBytes(file, path).rest({});
    }
#endif
    return DrawingFileBytes::read(path);
  } catch (const DrawingError& error) {
    throw failure(path, from, line, error.reason(), error.code());
  }
}

}  // namespace

#ifdef DRAWING_MAPS_FILES

// A regular file is mapped; anything else is read as every reader reads it (a pipe whole, a
// device such as /dev/zero refused past 256 MiB), with the same reasons.
DrawingFileText::DrawingFileText(const std::string& path, const std::string& from, size_t line) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) throw failure(path, from, line, std::strerror(errno));
  struct stat info {};
  std::string problem;
  if (fstat(descriptor, &info) != 0) {
    problem = std::strerror(errno);
  } else if (S_ISDIR(info.st_mode)) {
    problem = "is a directory";
  } else if (!S_ISREG(info.st_mode)) {
    owned_ = readStream(path, from, line, descriptor);  // which closes the descriptor
    if (utf16()) throw failure(path, from, line, "UTF-16 text is not read; save the file as UTF-8");
    return;
  } else if (info.st_size > 0) {
#ifdef MAP_POPULATE
    const int flags = MAP_PRIVATE | MAP_POPULATE;
#else
    const int flags = MAP_PRIVATE;
#endif
    void* mapped =
        mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, flags, descriptor, 0);
    if (mapped != MAP_FAILED) {
      mapped_ = mapped;
      size_ = static_cast<size_t>(info.st_size);
    } else {
      problem = std::strerror(errno);
    }
  }
  ::close(descriptor);
  if (problem.empty() && utf16()) problem = "UTF-16 text is not read; save the file as UTF-8";
  if (!problem.empty()) {
    if (mapped_ != nullptr) munmap(mapped_, size_);
    throw failure(path, from, line, problem);
  }
}

DrawingFileText::~DrawingFileText() {
  if (mapped_ != nullptr) munmap(mapped_, size_);
}

#else

// Read whole into memory, as every reader reads a file.
DrawingFileText::DrawingFileText(const std::string& path, const std::string& from, size_t line)
    : owned_(readStream(path, from, line)) {
  if (utf16()) throw failure(path, from, line, "UTF-16 text is not read; save the file as UTF-8");
}

DrawingFileText::~DrawingFileText() = default;

#endif

DrawingFileText::DrawingFileText(std::optional<std::string> bytes, const std::string& path,
                                 const std::string& from, size_t line) {
  if (!bytes) throw failure(path, from, line, std::strerror(ENOENT));
  owned_ = std::move(*bytes);
  if (utf16()) throw failure(path, from, line, "UTF-16 text is not read; save the file as UTF-8");
}

bool DrawingFileText::utf16() const {
  const std::string_view text = whole();
  return text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF";
}

std::string_view DrawingFileText::view() const {
  std::string_view text = whole();
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

std::string_view DrawingFileText::whole() const {
  return mapped_ != nullptr ? std::string_view(static_cast<const char*>(mapped_), size_)
                            : std::string_view(owned_);
}
