// A POSIX system's files and windows: file names are bytes, so UTF-8 ones open as they are.

#include "DrawingPlatform.h"

std::FILE* DrawingPlatform::openFile(const std::string& name, const char* mode) {
  return std::fopen(name.c_str(), mode);
}

bool DrawingPlatform::windowsMayOpenHidden() {
  return true;
}
