// The video recorder: starting ffmpeg, feeding it frames down a pipe, and waiting for the file.

#include "DrawingVideoRecorder.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <vector>

#include "DrawingExitFinisher.h"

#ifndef _WIN32
extern char** environ;
#endif

namespace {

#ifndef _WIN32

// Writes all of `bytes` to the pipe. A reader that has gone away is EPIPE here, not a SIGPIPE
// that would end the program: the signal is blocked in this thread while writing and a pending
// one it raised is taken back.
bool writeAll(int fd, const char* bytes, size_t size) {
  sigset_t pipeSignal, old;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
  sigset_t pendingBefore;
  sigpending(&pendingBefore);
  const bool wasPending = sigismember(&pendingBefore, SIGPIPE) == 1;
  bool ok = true;
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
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
#endif

std::string number(double value) {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text << value;
  return text.str();
}

}  // namespace

DrawingVideoRecorder::~DrawingVideoRecorder() {
  finish();
}

const std::string& DrawingVideoRecorder::error() const {
  static const std::string none;
  return failure_ ? failure_->reason() : none;
}

bool DrawingVideoRecorder::fail(DrawingError::Code code, const std::string& reason) {
  if (!failed_) {
    failure_.emplace(code, path_.empty() ? "DrawingVideoRecorder" : path_, 0, reason);
  }
  failed_ = true;
  return false;
}

bool DrawingVideoRecorder::start(const std::string& path, size_t width, size_t height) {
  return start(path, width, height, Options{});
}

bool DrawingVideoRecorder::start(const std::string& path, size_t width, size_t height,
                                 const Options& options) {
  if (recording()) finish();
  failed_ = false;
  failure_.reset();
  path_ = path;
  width_ = width;
  height_ = height;
  if (width == 0 || height == 0 || width > 16384 || height > 16384) {
    return fail(DrawingError::Code::badArgument,
                "a video frame is 1 to 16384 pixels wide and high, not " + std::to_string(width) +
                    " x " + std::to_string(height));
  }
  if (!(options.framesPerSecond > 0 && options.framesPerSecond <= 1000)) {
    return fail(DrawingError::Code::badArgument,
                "a video has more than 0 and at most 1000 frames a second, not " +
                    number(options.framesPerSecond));
  }
  if (options.quality < 0 || options.quality > 51) {
    return fail(DrawingError::Code::badArgument,
                "x264's quality is 0 to 51, not " + std::to_string(options.quality));
  }
  // 4:2:0 needs even sizes: an odd edge gets one more column or row, a copy of the last (a black
  // one would bleed into the last real one's colour).
  std::string filters = "format=gbrp,";
  if (width % 2 != 0 || height % 2 != 0) {
    filters += "pad=" + std::to_string(width + width % 2) + ":" +
               std::to_string(height + height % 2) +
               ",fillborders=right=" + std::to_string(width % 2) +
               ":bottom=" + std::to_string(height % 2) + ":mode=smear,";
  }
  filters += "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p";
  // The output name goes through ffmpeg's "file:" protocol, so that no name is read as an option
  // (a leading "-") or as another protocol ("pipe:", "http:").
  const std::vector<std::string> arguments = {options.program,
                                              "-hide_banner",
                                              "-loglevel",
                                              "error",
                                              "-y",
                                              "-f",
                                              "rawvideo",
                                              "-pixel_format",
                                              "bgra",
                                              "-video_size",
                                              std::to_string(width) + "x" + std::to_string(height),
                                              "-framerate",
                                              number(options.framesPerSecond),
                                              "-i",
                                              "pipe:0",
                                              "-vf",
                                              filters,
                                              "-colorspace",
                                              "bt709",
                                              "-color_primaries",
                                              "bt709",
                                              "-color_trc",
                                              "bt709",
                                              "-c:v",
                                              "libx264",
                                              "-preset",
                                              "veryfast",
                                              "-crf",
                                              std::to_string(options.quality),
                                              "-movflags",
                                              "+faststart",
                                              "file:" + path};
#ifdef _WIN32
  (void)arguments;
  return fail(DrawingError::Code::unsupported,
              "recording video is not available on Windows yet; record a GIF instead");
#elif defined(__EMSCRIPTEN__)
  (void)arguments;
  return fail(DrawingError::Code::unsupported,
              "recording video needs ffmpeg, which a web page cannot run; record a GIF instead");
#else
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // Both ends close on exec: ffmpeg gets the reading end as its standard input only, so it sees
  // the end of its input when this side closes.
  int ends[2];
  if (::pipe(ends) != 0)
    return fail(DrawingError::Code::cannotWrite,
                std::string("cannot make a pipe: ") + std::strerror(errno));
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
      posix_spawnp(&child, options.program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(ends[0]);
  if (spawned != 0) {
    ::close(ends[1]);
    if (spawned == ENOENT) {
      return fail(DrawingError::Code::unsupported,
                  options.program +
                      " was not found on PATH: recording video needs it (on Debian or Ubuntu: "
                      "apt-get install ffmpeg)");
    }
    return fail(DrawingError::Code::unsupported,
                "cannot start " + options.program + ": " + std::strerror(spawned));
  }
  process_ = child;
  pipe_ = ends[1];
  // A frame's worth of pipe (where the system allows that much) lets ffmpeg read whole frames
  // while the next one is written, instead of waking for every 64 KiB.
#ifdef F_SETPIPE_SZ
  fcntl(pipe_, F_SETPIPE_SZ, static_cast<int>(std::min<size_t>(width * height * 4, 1 << 20)));
#endif
  DrawingExitFinisher::add(this, [this] { finish(); });
  return true;
#endif
}

bool DrawingVideoRecorder::add(const DrawingPixelReadView& frame) {
  if (!recording() || failed_) return false;
  if (frame.width != width_ || frame.height != height_ || frame.pixels == nullptr) {
    return fail(DrawingError::Code::sizeMismatch,
                "a frame of " + std::to_string(frame.width) + " x " + std::to_string(frame.height) +
                    " pixels in a recording of " + std::to_string(width_) + " x " +
                    std::to_string(height_));
  }
#ifndef _WIN32
  const bool contiguous = frame.stride == frame.width;
  for (size_t y = 0; y < (contiguous ? 1 : frame.height); ++y) {
    const size_t pixels = contiguous ? frame.width * frame.height : frame.width;
    if (!writeAll(pipe_, reinterpret_cast<const char*>(frame.row(y)), pixels * 4)) {
      return fail(DrawingError::Code::cannotWrite, "ffmpeg stopped taking frames for " + path_);
    }
  }
#endif
  return true;
}

bool DrawingVideoRecorder::finish() {
  if (!recording()) return !failed_;
  DrawingExitFinisher::remove(this);
#ifdef _WIN32
  return !failed_;
#else
  ::close(pipe_);
  pipe_ = -1;
  int status = 0;
  pid_t waited = 0;
  do {
    waited = waitpid(static_cast<pid_t>(process_), &status, 0);
  } while (waited < 0 && errno == EINTR);
  process_ = 0;
  if (waited < 0) return fail(DrawingError::Code::cannotWrite, "lost track of ffmpeg for " + path_);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return fail(DrawingError::Code::cannotWrite,
                "ffmpeg could not write " + path_ +
                    (WIFEXITED(status) ? " (status " + std::to_string(WEXITSTATUS(status)) + ")"
                                       : " (ended by a signal)"));
  }
  return !failed_;
#endif
}
