/*
 * Starts a program with empty standard input and with its output and errors going to two temporary
 * files, waits for it to end, then returns the files' contents and its exit status. Files rather
 * than pipes let the child write any amount while the parent simply waits. The POSIX and Windows
 * halves follow the same path: runChild prepares environment and arguments, opens the capture
 * files, spawns, closes its own handles and reads the files back by path. A program that can't be
 * started gives status 127 and a message in err, whereas a capture file that can't be made throws.
 */
#include "ChildProcess.h"

#ifndef _WIN32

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

// mkstemp writes the unique ending over the X's, so the name has to be a writable array and is
// copied to path only afterwards. The caller closes the descriptor and removes the file.
int makeCaptureFile(std::string& path) {
  char name[] = "/tmp/drawing-child-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  path = name;
  return fd;
}

// Opens the file anew by path, so reading starts at the first byte wherever the child's writes
// ended.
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
  // Inherited variables that the options also set are left out, so that no name stands in the list
  // twice with two values.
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
  // envp and args point into the strings of environment and arguments, so those vectors must stay
  // unchanged until the spawn. Both pointer lists have to end with a null pointer.
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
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
  // The child carries these actions out in the order they were added, before the program starts.
  // Reading from /dev/null gives end of file at once, so a child can't hang waiting for input.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (options.closeStdout) {
    posix_spawn_file_actions_addclose(&actions, 1);
  } else {
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  }
  posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  std::fflush(nullptr);
  pid_t pid = 0;
  // argv must name at least the program, which is searched for in PATH when it has no slash. The
  // error number is the return value, not errno, so it is still there for strerror after the
  // clean-up calls.
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(outFd);
  close(errFd);

  ChildResult result;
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
  // A child ended by a signal, as after abort(), has no exit status and gives -1; exit(3) gives 3.
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

void setEnvironment(const char* name, const char* value) {
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

#else  // _WIN32

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// UTF-8 text as Windows' wide characters (std::filesystem converts UTF-8 paths so).
std::wstring wide(const std::string& text) {
  return std::filesystem::u8path(text).wstring();
}

// One argument quoted as the C runtime splits a command line: backslashes are literal except
// before a quote, where they and the quote are escaped.
std::wstring quoted(const std::wstring& argument) {
  // An empty argument must be quoted too, or it would vanish from the command line.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring result = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are counted until the next character shows what they mean. In a\b the one stays
    // single; one before a quote becomes 1 * 2 + 1 = 3, two for itself and one for the quote.
    result.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    result += c;
  }
  // The closing quote comes next, so trailing backslashes are doubled to keep it from being
  // escaped.
  result.append(backslashes * 2, L'\\');
  return result + L"\"";
}

// A capture file the child inherits, deleted when the last handle to it closes.
HANDLE makeCaptureFile(std::wstring& path) {
  wchar_t folder[MAX_PATH];
  wchar_t name[MAX_PATH];
  if (GetTempPathW(MAX_PATH, folder) == 0 || GetTempFileNameW(folder, L"drw", 0, name) == 0) {
    throw std::runtime_error("GetTempFileName failed");
  }
  path = name;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // GetTempFileNameW, given 0 as its number, has already created the file, so CREATE_ALWAYS
  // empties that one. The name stays valid for readAndRemove once the handles are closed.
  const HANDLE file = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("CreateFile failed");
  return file;
}

std::string readAndRemove(const std::wstring& path) {
  std::string text;
  {
    // The inner block closes the stream before DeleteFileW, since an open stream can keep Windows
    // from deleting the file.
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  DeleteFileW(path.c_str());
  return text;
}

// Compacts in place: "a\r\nb\rc" becomes "a\nb\rc", as only a '\r' directly before '\n' is
// dropped.
std::string withNewlines(std::string text) {
  size_t kept = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) text[kept++] = text[i];
  }
  text.resize(kept);
  return text;
}

// The parent's environment with the given variables set on top, as CreateProcessW takes it.
std::wstring environmentBlock(const ChildOptions& options) {
  std::wstring block;
  wchar_t* inherited = GetEnvironmentStringsW();
  for (const wchar_t* entry = inherited; *entry != L'\0'; entry += wcslen(entry) + 1) {
    const std::wstring variable = entry;
    // The search starts at 1 because Windows keeps entries such as "=C:=C:\folder", whose names
    // begin with '='.
    const std::wstring name = variable.substr(0, variable.find(L'=', 1));
    bool overridden = false;
    for (const auto& [setName, value] : options.environment) {
      // Windows ignores case in variable names, so setting PATH has to displace an inherited Path.
      overridden |= _wcsicmp(wide(setName).c_str(), name.c_str()) == 0;
    }
    if (!overridden) block += variable + L'\0';
  }
  FreeEnvironmentStringsW(inherited);
  for (const auto& [name, value] : options.environment) block += wide(name + "=" + value) + L'\0';
  // Each entry ends with a NUL, and one more NUL closes the block.
  return block + L'\0';
}

}  // namespace

ChildResult runChild(const std::vector<std::string>& argv, const ChildOptions& options) {
  std::wstring commandLine;
  for (const std::string& argument : argv) {
    if (!commandLine.empty()) commandLine += L' ';
    commandLine += quoted(wide(argument));
  }
  std::wstring environment = environmentBlock(options);
  std::wstring outPath;
  std::wstring errPath;
  const HANDLE out = makeCaptureFile(outPath);
  const HANDLE err = makeCaptureFile(errPath);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = options.closeStdout ? INVALID_HANDLE_VALUE : out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  std::fflush(nullptr);
  const BOOL started =
      CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                     CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &startup, &process);
  // Read before the CloseHandle calls, which may overwrite the last error.
  const DWORD startError = GetLastError();
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);

  ChildResult result;
  if (!started) {
    readAndRemove(outPath);
    readAndRemove(errPath);
    result.err = "could not start " + argv[0] + ": error " + std::to_string(startError);
    result.exitStatus = 127;
    return result;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Text written in text mode ends its lines with "\r\n" on Windows: read as "\n", as on Linux.
  result.out = withNewlines(readAndRemove(outPath));
  result.err = withNewlines(readAndRemove(errPath));
  // A crash ends a Windows process with an exception code (0xC0000005 and the like), not a status.
  result.exitStatus = code >= 0xC0000000u ? -1 : static_cast<int>(code);
  return result;
}

void setEnvironment(const char* name, const char* value) {
  // _putenv_s removes the variable when the value is empty, so here nullptr and "" have the same
  // effect.
  _putenv_s(name, value != nullptr ? value : "");
}

#endif  // _WIN32
