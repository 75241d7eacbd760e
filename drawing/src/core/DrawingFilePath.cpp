// Opening files by UTF-8 names, also where the system's own file names are not UTF-8 (Windows).

#include "DrawingFilePath.h"

#include "DrawingPlatform.h"

std::filesystem::path DrawingFilePath::of(const std::string& name) {
  return std::filesystem::u8path(name);
}

std::string DrawingFilePath::name(const std::filesystem::path& path) {
  return path.u8string();
}

std::FILE* DrawingFilePath::open(const std::string& name, const char* mode) {
  return DrawingPlatform::openFile(name, mode);
}
