#pragma once

// A program started by the library with a pipe to its standard input, and its end waited for:
// found on PATH, in a process group of its own (a Ctrl+C in the terminal reaches the program
// that started it, not this one), its standard input the pipe's reading end only. A writer whose
// reader has gone away sees a failed write, not a signal that ends the program. POSIX systems
// start programs; the others say why they do not (whyUnavailable).

#include <cstddef>
#include <string>
#include <vector>

class DrawingChildProcess {
 public:
  enum class Start { started, noPipe, notFound, failed };
  // How the program ended: `waited` false when it could not be waited for; `exited` false when a
  // signal ended it, else `status` is its exit status.
  struct End {
    bool waited = false;
    bool exited = false;
    int status = 0;
  };

  DrawingChildProcess() = default;
  DrawingChildProcess(const DrawingChildProcess&) = delete;
  DrawingChildProcess& operator=(const DrawingChildProcess&) = delete;
  // Closes the pipe and waits for the program, if it was started and not yet finished.
  ~DrawingChildProcess();

  // Empty where programs can be started; else why a task that needs `program` cannot be done
  // here, said of the task ("is not available on Windows yet").
  static std::string whyUnavailable(const std::string& program);

  // Starts `arguments[0]` with `arguments`; for noPipe and failed, error() is the errno value.
  // `pipeBytes` is how much the pipe should hold, where the system lets it be set.
  Start start(const std::vector<std::string>& arguments, size_t pipeBytes);
  int error() const { return error_; }
  // Writes all `size` bytes of `data` down the pipe, waiting while the program is busy; false
  // when it stopped reading.
  bool write(const void* data, size_t size);
  // Closes the pipe (the program sees the end of its input) and waits for the program to end.
  End finish();

 private:
  long long process_ = 0;  // the system's id of the process, 0 when none
  int pipe_ = -1;
  int error_ = 0;
};
