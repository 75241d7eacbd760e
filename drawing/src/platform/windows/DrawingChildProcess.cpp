// Starting programs on Windows: not there yet.

#include "DrawingChildProcess.h"

DrawingChildProcess::~DrawingChildProcess() = default;

std::string DrawingChildProcess::whyUnavailable(const std::string&) {
  return "is not available on Windows yet";
}

DrawingChildProcess::Start DrawingChildProcess::start(const std::vector<std::string>&, size_t) {
  return Start::failed;
}

// Nothing is ever started, so there is no pipe to write to.
bool DrawingChildProcess::write(const void*, size_t) {
  return process_ > 0 && pipe_ >= 0;
}

DrawingChildProcess::End DrawingChildProcess::finish() {
  return {};
}
