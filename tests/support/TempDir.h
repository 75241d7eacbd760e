#pragma once

// A fresh directory for one test (under /tmp, or the user's temporary folder on Windows),
// removed with everything in it afterwards.

#include <stdlib.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>

// A path that also converts to the std::string (UTF-8) the library's file functions take: on
// Linux std::filesystem::path does so itself, on Windows it holds wide characters and does not.
struct TempPath : std::filesystem::path {
  TempPath() = default;
  TempPath(std::filesystem::path path) : std::filesystem::path(std::move(path)) {}  // NOLINT
  operator std::string() const { return u8string(); }  // NOLINT: converts as on Linux
  TempPath operator/(const std::string& name) const {
    return static_cast<const std::filesystem::path&>(*this) / std::filesystem::u8path(name);
  }
};

class TempDir {
 public:
  TempDir() {
#ifndef _WIN32
    std::string name = "/tmp/drawing-test-XXXXXX";
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = std::filesystem::path(name);
#else
    // create_directory is false when the name exists: another name is drawn then.
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const std::filesystem::path candidate =
          std::filesystem::temp_directory_path() / ("drawing-test-" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) path_ = candidate;
    }
    if (path_.empty()) throw std::runtime_error("no temporary folder could be made");
#endif
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const TempPath& path() const {
    return path_;
  }
  TempPath operator/(const std::string& name) const {
    return path_ / name;
  }

 private:
  TempPath path_;
};
