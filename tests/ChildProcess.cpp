#include "ChildProcess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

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
  std::string outPath;
  std::string errPath;
  const int outFd = makeCaptureFile(outPath);
  const int errFd = makeCaptureFile(errPath);
  std::fflush(nullptr);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
    const int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    if (options.closeStdout) {
      close(1);
    } else {
      dup2(outFd, 1);
    }
    dup2(errFd, 2);
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(outFd);
  close(errFd);
  int status = 0;
  waitpid(pid, &status, 0);

  ChildResult result;
  result.out = readAndRemove(outPath);
  result.err = readAndRemove(errPath);
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}
