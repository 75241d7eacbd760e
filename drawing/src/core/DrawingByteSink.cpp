// The sink every writer writes through: a file, or memory, reporting a failed write or close.

#include "DrawingByteSink.h"

#include <cerrno>

#include "DrawingFilePath.h"

DrawingByteSink DrawingByteSink::toFile(const std::string& filename) noexcept {
  DrawingByteSink sink;
  try {
    sink.file_.reset(DrawingFilePath::open(filename, "wb"));
  } catch (const std::exception&) {
    // converting the name can allocate; the sink then simply fails
  }
  sink.ok_ = sink.file_ != nullptr;
  if (!sink.ok_) sink.openError_ = errno;
  return sink;
}

bool DrawingByteSink::write(const void* data, size_t size) noexcept {
  if (closed_) return false;
  if (!ok_ || size == 0) return ok_;
  ok_ = std::fwrite(data, 1, size, file_.get()) == size;
  return ok_;
}

bool DrawingByteSink::close() noexcept {
  if (file_) {
    const bool closed = std::fclose(file_.release()) == 0;
    ok_ = ok_ && closed;
  }
  closed_ = true;
  return ok_;
}
