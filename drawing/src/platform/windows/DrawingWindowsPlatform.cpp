// Windows' files and windows: UTF-8 names opened through the system's wide ones, and windows that
// open shown.

#include <filesystem>

#include "DrawingPlatform.h"

std::FILE* DrawingPlatform::openFile(const std::string& name, const char* mode) {
  const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(std::filesystem::u8path(name).c_str(), wideMode.c_str());
}

// SDL on Windows reports no density but 1, so a window is never made again once its size is
// known, and wine, on a loaded machine, now and then never put a window that opened hidden on
// the screen once it was shown.
bool DrawingPlatform::windowsMayOpenHidden() {
  return false;
}
