// Reading a model or material file's whole text once.

#include "DrawingFileText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "DrawingFileBytes.h"
#include "DrawingModelError.h"

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#define DRAWING_MAPS_FILES 1
#endif

namespace {

// The core reader's failure as the model loader's: naming the file, or the file and line that
// referred to it, with the reader's reason and code.
DrawingModelError failure(const std::string& path, const std::string& from, size_t line,
                          const DrawingError& error) {
  if (from.empty()) return DrawingModelError(path, 0, error.reason(), error.code());
  return DrawingModelError(from, line, "cannot read " + path + ": " + error.reason(), error.code());
}

}  // namespace

// A regular file is mapped where the system can; anything else is read as every reader reads
// it (a pipe whole, a device such as /dev/zero refused past 256 MiB), with the same reasons.
DrawingFileText::DrawingFileText(const std::string& path, const std::string& from, size_t line) {
  try {
    DrawingFileBytes file(path);
#ifdef DRAWING_MAPS_FILES
    const std::optional<size_t> size = file.regularSize();
    if (size && *size > 0) {
#ifdef MAP_POPULATE
      const int flags = MAP_PRIVATE | MAP_POPULATE;
#else
      const int flags = MAP_PRIVATE;
#endif
      void* mapped = mmap(nullptr, *size, PROT_READ, flags, fileno(file.file()), 0);
      if (mapped == MAP_FAILED) {
        throw DrawingError(DrawingError::Code::cannotRead, path, 0, std::strerror(errno));
      }
      mapped_ = mapped;
      size_ = *size;
    } else {
      owned_ = file.rest({});
    }
#else
    owned_ = file.rest({});
#endif
    DrawingFileBytes::refuseUtf16(whole(), path);
  } catch (const DrawingError& error) {
    release();
    throw failure(path, from, line, error);
  }
}

DrawingFileText::DrawingFileText(std::optional<std::string> bytes, const std::string& path,
                                 const std::string& from, size_t line) {
  try {
    if (!bytes) throw DrawingError(DrawingError::Code::cannotRead, path, 0, std::strerror(ENOENT));
    owned_ = std::move(*bytes);
    DrawingFileBytes::refuseUtf16(owned_, path);
  } catch (const DrawingError& error) {
    throw failure(path, from, line, error);
  }
}

DrawingFileText::~DrawingFileText() {
  release();
}

void DrawingFileText::release() noexcept {
#ifdef DRAWING_MAPS_FILES
  if (mapped_ != nullptr) munmap(mapped_, size_);
#endif
  mapped_ = nullptr;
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
