#pragma once

// The commands' arguments as UTF-8, as the library reads file names. Windows hands a narrow main
// its arguments in the ANSI code page, so they are taken from the wide command line there.

#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// windows.h first.
#include <shellapi.h>
#endif

inline std::vector<std::string> drawingCommandArguments(int argc, char* argv[]) {
#ifdef _WIN32
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide != nullptr) {
    std::vector<std::string> utf8;
    for (int i = 0; i < count; ++i) utf8.push_back(std::filesystem::path(wide[i]).u8string());
    LocalFree(wide);
    return utf8;
  }
#endif
  return std::vector<std::string>(argv, argv + argc);
}
