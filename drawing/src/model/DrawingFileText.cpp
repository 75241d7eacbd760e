// Reading a model or material file's whole text once.

#include "DrawingFileText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <utility>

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
                          const std::string& reason) {
  if (from.empty()) return DrawingModelError(path, 0, reason, DrawingError::Code::cannotRead);
  return DrawingModelError(from, line, "cannot read " + path + ": " + reason,
                           DrawingError::Code::cannotRead);
}

}  // namespace

#ifdef DRAWING_MAPS_FILES

// Only regular files are read (a device such as /dev/zero never ends).
DrawingFileText::DrawingFileText(const std::string& path, const std::string& from, size_t line) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) throw failure(path, from, line, std::strerror(errno));
  struct stat info {};
  std::string problem;
  if (fstat(descriptor, &info) != 0) {
    problem = std::strerror(errno);
  } else if (S_ISDIR(info.st_mode)) {
    problem = std::strerror(EISDIR);
  } else if (!S_ISREG(info.st_mode)) {
    problem = "not a regular file";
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

// Read whole into memory; only regular files are read, with the same reasons as elsewhere.
DrawingFileText::DrawingFileText(const std::string& path, const std::string& from, size_t line) {
  std::error_code error;
  const std::filesystem::file_status status =
      std::filesystem::status(DrawingFilePath::of(path), error);
  if (!std::filesystem::exists(status)) throw failure(path, from, line, std::strerror(ENOENT));
  if (std::filesystem::is_directory(status)) {
    throw failure(path, from, line, std::strerror(EISDIR));
  }
  if (!std::filesystem::is_regular_file(status)) {
    throw failure(path, from, line, "not a regular file");
  }
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(DrawingFilePath::open(path, "rb"),
                                                             &std::fclose);
  if (file == nullptr) throw failure(path, from, line, std::strerror(errno));
  char block[1 << 16];
  size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) owned_.append(block, got);
  if (std::ferror(file.get()) != 0) throw failure(path, from, line, std::strerror(EIO));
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
