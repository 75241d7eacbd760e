// A scratch folder of the benchmark process's own for the files the benchmarks write, so that two
// benchmark programs running at once (two checkouts' smoke tests, say) never share a path.
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>

class BenchScratch {
 public:
  // The path of `file` in the process's folder, made at the first call and removed at exit; the
  // pointer stays valid for the life of the process.
  static const char* path(const std::string& file) {
    static std::deque<std::string> paths;
    paths.push_back(folder() + "/" + file);
    return paths.back().c_str();
  }

 private:
  static const std::string& folder() {
    // Never destroyed: the removal at exit still reads it.
    static const std::string* made = [] {
      std::string pattern =
          (std::filesystem::temp_directory_path() / "drawing-bench-XXXXXX").string();
      if (mkdtemp(pattern.data()) == nullptr) {
        perror("mkdtemp");
        std::exit(1);
      }
      return new std::string(pattern);
    }();
    static const bool removedAtExit = [] {
      std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(*made, ignored);
      });
      return true;
    }();
    (void)removedAtExit;
    return *made;
  }
};
