// Starting a program on a POSIX system: posix_spawnp with a pipe to its standard input, writes
// that see EPIPE instead of SIGPIPE, and waitpid for its end.

#include "DrawingChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

DrawingChildProcess::~DrawingChildProcess() {
  finish();  // nothing to do unless a program was started and not yet finished
}

std::string DrawingChildProcess::whyUnavailable(const std::string&) {
  return {};
}

DrawingChildProcess::Start DrawingChildProcess::start(const std::vector<std::string>& arguments,
                                                      size_t pipeBytes) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // Both ends close on exec: the program gets the reading end as its standard input only, so it
  // sees the end of its input when this side closes.
  int ends[2];
  if (::pipe(ends) != 0) {
    error_ = errno;
    return Start::noPipe;
  }
  fcntl(ends[0], F_SETFD, FD_CLOEXEC);
  fcntl(ends[1], F_SETFD, FD_CLOEXEC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  pid_t child = 0;
  const int spawned =
      posix_spawnp(&child, arguments[0].c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(ends[0]);
  if (spawned != 0) {
    ::close(ends[1]);
    error_ = spawned;
    return spawned == ENOENT ? Start::notFound : Start::failed;
  }
  process_ = child;
  pipe_ = ends[1];
  // A larger pipe (where the system allows it) lets the program read whole frames while the
  // next one is written, instead of waking for every 64 KiB.
#ifdef F_SETPIPE_SZ
  fcntl(pipe_, F_SETPIPE_SZ, static_cast<int>(std::min<size_t>(pipeBytes, 1 << 20)));
#else
  (void)pipeBytes;
#endif
  return Start::started;
}

// A reader that has gone away is EPIPE here, not a SIGPIPE that would end the program: the
// signal is blocked in this thread while writing and a pending one it raised is taken back.
bool DrawingChildProcess::write(const void* data, size_t size) {
  if (pipe_ < 0) return false;
  const char* bytes = static_cast<const char*>(data);
  sigset_t pipeSignal, old;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
  sigset_t pendingBefore;
  sigpending(&pendingBefore);
  const bool wasPending = sigismember(&pendingBefore, SIGPIPE) == 1;
  bool ok = true;
  while (size > 0) {
    const ssize_t written = ::write(pipe_, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE && !wasPending) {
        const timespec now{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &now);
      }
      ok = false;
      break;
    }
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

DrawingChildProcess::End DrawingChildProcess::finish() {
  if (process_ <= 0) return {};
  ::close(pipe_);
  pipe_ = -1;
  int status = 0;
  pid_t waited = 0;
  do {
    waited = waitpid(static_cast<pid_t>(process_), &status, 0);
  } while (waited < 0 && errno == EINTR);
  process_ = 0;
  if (waited < 0) return {};
  End end;
  end.waited = true;
  end.exited = WIFEXITED(status);
  end.status = end.exited ? WEXITSTATUS(status) : 0;
  return end;
}
