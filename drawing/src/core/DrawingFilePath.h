#pragma once

// File names as the library takes them: UTF-8 std::strings on every platform. On Windows the C
// library and std::filesystem read a narrow string in the ANSI code page, so a name is widened
// from UTF-8 here before it reaches the system; elsewhere names pass through unchanged.

#include <cstdio>
#include <filesystem>
#include <string>

class DrawingFilePath {
 public:
  // std::fopen for a UTF-8 name; nullptr with errno set when it fails.
  static std::FILE* open(const std::string& name, const char* mode);
  // The path a UTF-8 name stands for, and back.
  static std::filesystem::path of(const std::string& name);
  static std::string name(const std::filesystem::path& path);
};
