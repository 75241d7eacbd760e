/*
 * Starts a program with posix_spawnp, waits for it to end and returns its output and exit status.
 * Standard output and standard error go to temporary files rather than pipes, so a child that
 * writes a lot never blocks waiting for the parent to read. The files are read back and removed
 * once the child has ended, or at once when it could not be started.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

extern char** environ;

namespace {

// mkstemp fills in the X's in place, hence the writable array; the caller closes the descriptor
// and removes the file.
int makeCaptureFile(std::string& path) {
  char name[] = "/tmp/drawing-child-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  path = name;
  return fd;
}

std::string readAndRemove(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  return text;
}

}  // namespace

ChildResult runChild(const std::vector<std::string>& argv, const ChildOptions& options) {
  // Everything the child needs is prepared here, in the parent: the test process has threads (SDL
  // starts some), so nothing but the spawn itself may happen between fork and exec.
  std::vector<std::string> environment;
  // An inherited entry is dropped when options set the same name, so PATH=/bin gives way to a PATH
  // set there instead of appearing twice.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    const std::string name = variable.substr(0, variable.find('='));
    bool overridden = false;
    for (const auto& [setName, value] : options.environment) overridden |= setName == name;
    if (!overridden) environment.push_back(variable);
  }
  for (const auto& [name, value] : options.environment) {
    std::string variable = name;
    variable += '=';
    variable += value;
    environment.push_back(std::move(variable));
  }
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  // These pointers refer into the strings of `environment`, which must stay unchanged until the
  // spawn.
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::vector<std::string> arguments = argv;
  std::vector<char*> args;
  args.reserve(arguments.size() + 1);
  for (std::string& arg : arguments) args.push_back(arg.data());
  args.push_back(nullptr);

  std::string outPath;
  std::string errPath;
  const int outFd = makeCaptureFile(outPath);
  const int errFd = makeCaptureFile(errPath);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (options.closeStdout) {
    posix_spawn_file_actions_addclose(&actions, 1);
  } else {
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  }
  posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  std::fflush(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(outFd);
  close(errFd);

  ChildResult result;
  // posix_spawnp returns the error number itself; 127 is also the shell's status for a command not
  // found.
  if (spawned != 0) {
    readAndRemove(outPath);
    readAndRemove(errPath);
    result.err = std::string("could not start ") + args[0] + ": " + std::strerror(spawned);
    result.exitStatus = 127;
    return result;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.out = readAndRemove(outPath);
  result.err = readAndRemove(errPath);
  // A child killed by a signal has no exit status and yields -1.
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}
