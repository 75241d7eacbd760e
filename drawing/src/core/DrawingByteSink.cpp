// The sink every writer writes through: a file (a download in the browser), reporting a failed
// write or close.

#include "DrawingByteSink.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "DrawingFailureRecord.h"
#include "DrawingFilePath.h"
#include "DrawingPlatform.h"

DrawingByteSink DrawingByteSink::toFile(const std::string& filename) noexcept {
  DrawingByteSink sink;
  try {
    sink.name_ = filename;
    sink.file_.reset(DrawingFilePath::open(filename, "wb"));
  } catch (const std::exception&) {
    // converting the name can allocate; the sink then simply fails
  }
  sink.ok_ = sink.file_ != nullptr;
  if (!sink.ok_) {
    sink.openError_ = errno;
    sink.recordFailure("created", sink.openError_);
  }
  return sink;
}

bool DrawingByteSink::write(const void* data, size_t size) noexcept {
  if (!file_) return false;  // never opened, or closed
  if (!ok_ || size == 0) return ok_;
  ok_ = std::fwrite(data, 1, size, file_.get()) == size;
  if (!ok_) recordFailure("written", errno);
  return ok_;
}

bool DrawingByteSink::close() noexcept {
  if (file_) {
    const bool closed = std::fclose(file_.release()) == 0;
    if (!closed) recordFailure("closed", errno);
    ok_ = ok_ && closed;
    if (ok_) DrawingPlatform::fileWritten(name_);
  }
  return ok_;
}

void DrawingByteSink::recordFailure(const char* step, int error) const noexcept {
  try {
    DrawingFailureRecord::record(DrawingError::Code::cannotWrite, name_, [&] {
      return std::string("could not be ") + step + ": " + std::strerror(error);
    });
  } catch (...) {
    // no memory for the message: the false still stands
  }
}

bool DrawingByteSink::outOfMemory(const std::string& filename) noexcept {
  return DrawingFailureRecord::record(DrawingError::Code::outOfMemory, filename, "out of memory");
}
