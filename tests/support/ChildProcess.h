#pragma once

// Runs a program as a child process and captures what it leaves behind: standard output and
// standard error byte for byte, and how it ended. For paths that end the process. The same on
// Linux (posix_spawn) and Windows (CreateProcess).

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
  bool closeStdout = false;  // start the child with no standard output
};

ChildResult runChild(const std::vector<std::string>& argv, const ChildOptions& options = {});

// Sets (or with nullptr removes) a variable of this process's own environment.
void setEnvironment(const char* name, const char* value);

// The SDL video driver tests open windows with when no screen is looked at: SDL's offscreen
// driver on Linux. On Windows that driver needs an EGL library for the window's OpenGL flag, so
// there the Windows driver itself (under wine, on a virtual X server).
#ifdef _WIN32
inline constexpr const char* kHeadlessVideoDriver = "windows";
#else
inline constexpr const char* kHeadlessVideoDriver = "offscreen";
#endif

// The outside programs the tests compare with (netpbm, pngcheck, ffmpeg, Python) are Linux
// programs; in the Windows build, run under wine, a test that needs them is skipped (or the part
// of it that does).
#ifdef _WIN32
inline constexpr bool kLinuxTools = false;
#define SKIP_WITHOUT_LINUX_TOOLS() GTEST_SKIP() << "needs Linux tools"
#else
inline constexpr bool kLinuxTools = true;
#define SKIP_WITHOUT_LINUX_TOOLS() static_cast<void>(0)
#endif
