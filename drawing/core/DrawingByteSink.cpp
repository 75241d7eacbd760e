/*
 * Sends a writer's bytes to a file or a string, tracking the write position and the furthest byte
 * written. Failure sticks: once a step fails, later writes and seeks do nothing and finish()
 * returns false.
 */
#include "DrawingByteSink.h"

#include <algorithm>
#include <cstring>

#include "DrawingFilePath.h"

DrawingByteSink DrawingByteSink::toFile(const std::string& filename) noexcept {
  DrawingByteSink sink;
  try {
    sink.file_.reset(DrawingFilePath::open(filename, "wb"));
  } catch (const std::exception&) {
    // converting the name can allocate; the sink then simply fails
  }
  sink.ok_ = sink.file_ != nullptr;
  return sink;
}

DrawingByteSink DrawingByteSink::toMemory() noexcept {
  return DrawingByteSink();
}

bool DrawingByteSink::write(const void* data, size_t size) noexcept {
  if (finished_) return false;
  if (!ok_ || size == 0) return ok_;
  if (file_) {
    ok_ = std::fwrite(data, 1, size, file_.get()) == size;
  } else {
    try {
      // Overwrites what lies ahead, then grows: with 10 bytes held and position 8, writing 4
      // replaces 2 and leaves 12.
      const size_t overlap = std::min(size, memory_.size() - at_);
      memory_.replace(at_, overlap, static_cast<const char*>(data), size);
    } catch (const std::exception&) {
      ok_ = false;
    }
  }
  if (ok_) {
    at_ += size;
    end_ = std::max(end_, at_);
  }
  return ok_;
}

bool DrawingByteSink::seek(size_t offset) noexcept {
  // An offset equal to end_ is allowed, so a writer can return to appending after patching a
  // header.
  if (finished_ || !ok_ || offset > end_) return ok_ = false;
  if (file_ && std::fseek(file_.get(), static_cast<long>(offset), SEEK_SET) != 0)
    return ok_ = false;
  at_ = offset;
  return true;
}

bool DrawingByteSink::finish() noexcept {
  if (file_) {
    // release() keeps the Closer from closing the file twice; fclose flushes buffered bytes, so a
    // failed write may only show here.
    const bool closed = std::fclose(file_.release()) == 0;
    ok_ = ok_ && closed;
  }
  finished_ = true;
  return ok_;
}
