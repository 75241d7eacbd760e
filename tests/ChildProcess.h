#pragma once

// Runs a program as a child process and captures what it leaves behind: standard output and
// standard error byte for byte, and how it ended. For paths that end the process.

#include <string>
#include <utility>
#include <vector>

struct ChildResult {
  std::string out;
  std::string err;
  int exitStatus = -1;  // the status passed to exit, or -1 when the child did not exit normally
};

struct ChildOptions {
  std::vector<std::pair<std::string, std::string>> environment;  // set on top of the parent's
  bool closeStdout = false;  // start the child with file descriptor 1 closed
};

ChildResult runChild(const std::vector<std::string>& argv, const ChildOptions& options = {});
