// The video recorder: starting ffmpeg, feeding it frames down a pipe, and waiting for the file.

#include "DrawingVideoRecorder.h"

#include <cstring>
#include <sstream>
#include <vector>

#include "DrawingChildProcess.h"
#include "DrawingExitFinisher.h"

namespace {

std::string number(double value) {
  std::ostringstream text;
  // Without this the stream takes the global locale, and one with a decimal comma would hand
  // ffmpeg "29,97" for 29.97. The default precision keeps six significant digits, so 30 is written
  // as "30".
  text.imbue(std::locale::classic());
  text << value;
  return text.str();
}

}  // namespace

// Made and destroyed where the encoder's process is a complete type.
DrawingVideoRecorder::DrawingVideoRecorder() = default;

// Ending an open recording here also takes back the callback that start() registered, which
// captures `this` and must not outlive the object.
DrawingVideoRecorder::~DrawingVideoRecorder() {
  finish();
}

const std::string& DrawingVideoRecorder::error() const {
  // Static because a reference is returned: it has to stay valid after the call when there is no
  // failure to point into.
  static const std::string none;
  return failure_ ? failure_->reason() : none;
}

// Keeps the first failure only. When add() fails on a write and finish() then finds a bad exit
// status, error() still gives the write's reason. It returns false so that callers can leave with
// `return fail(...)`.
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
  // The previous recording ends before the members change, because finish() puts path_ in its
  // messages. Its result is dropped here, as the next two lines clear any failure; a caller who
  // needs it calls finish() first.
  if (recording()) finish();
  failed_ = false;
  failure_.reset();
  // Set before the checks, so that a refusal below already names this path.
  path_ = path;
  width_ = width;
  height_ = height;
  // The upper limit also bounds a frame's bytes, used below as the pipe size: 16384 x 16384 x 4 is
  // 2^30, which fits even a 32-bit size_t.
  if (width == 0 || height == 0 || width > 16384 || height > 16384) {
    return fail(DrawingError::Code::badArgument,
                "a video frame is 1 to 16384 pixels wide and high, not " + std::to_string(width) +
                    " x " + std::to_string(height));
  }
  // Written as a negated range so that NaN, for which both comparisons are false, is refused too.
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
  // A 101 x 50 frame adds "pad=102:50,fillborders=right=1:bottom=0:mode=smear,": the picture stays
  // at the top left and only the new right column is filled from its neighbour.
  if (width % 2 != 0 || height % 2 != 0) {
    filters += "pad=" + std::to_string(width + width % 2) + ":" +
               std::to_string(height + height % 2) +
               ",fillborders=right=" + std::to_string(width % 2) +
               ":bottom=" + std::to_string(height % 2) + ":mode=smear,";
  }
  // The conversion happens here, while the bt709 options among the arguments only label the
  // stream. The two must change together, or players would decode the colours with the wrong
  // matrix.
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
  const std::string unavailable = DrawingChildProcess::whyUnavailable("ffmpeg");
  if (!unavailable.empty()) {
    return fail(DrawingError::Code::unsupported,
                "recording video " + unavailable + "; record a GIF instead");
  }
  // Held locally until ffmpeg has started, so that each failed return below destroys it and leaves
  // encoder_ untouched.
  auto encoder = std::make_unique<DrawingChildProcess>();
  // A frame's worth of pipe lets ffmpeg read whole frames while the next one is written.
  switch (encoder->start(arguments, width * height * 4)) {
    case DrawingChildProcess::Start::noPipe:
      return fail(DrawingError::Code::cannotWrite,
                  std::string("cannot make a pipe: ") + std::strerror(encoder->error()));
    case DrawingChildProcess::Start::notFound:
      return fail(DrawingError::Code::unsupported,
                  options.program +
                      " was not found on PATH: recording video needs it (on Debian or Ubuntu: "
                      "apt-get install ffmpeg)");
    case DrawingChildProcess::Start::failed:
      return fail(DrawingError::Code::unsupported,
                  "cannot start " + options.program + ": " + std::strerror(encoder->error()));
    case DrawingChildProcess::Start::started:
      break;
  }
  encoder_ = std::move(encoder);
  // Registered only once a process is there to finish. The callback holds a plain `this`, so the
  // recorder must stay at its address until finish() removes the entry.
  DrawingExitFinisher::add(this, [this] { finish(); });
  return true;
}

bool DrawingVideoRecorder::add(const DrawingPixelReadView& frame) {
  // After a failure further frames are refused, but the encoder remains until finish(), the
  // destructor or the next start() ends it.
  if (!recording() || failed_) return false;
  // Raw video has no marks between frames, so one of another size would shift all that follow. A
  // refused frame fails the whole recording: finish() then returns false even if ffmpeg exits with
  // 0.
  if (frame.width != width_ || frame.height != height_ || frame.pixels == nullptr) {
    return fail(DrawingError::Code::sizeMismatch,
                "a frame of " + std::to_string(frame.width) + " x " + std::to_string(frame.height) +
                    " pixels in a recording of " + std::to_string(width_) + " x " +
                    std::to_string(height_));
  }
  // Rows without gaps go out in one write, otherwise row by row to leave out the padding. At 640 x
  // 480, a stride of 640 gives one write of 1228800 bytes, a stride of 700 gives 480 writes of
  // 2560.
  const bool contiguous = frame.stride == frame.width;
  for (size_t y = 0; y < (contiguous ? 1 : frame.height); ++y) {
    const size_t pixels = contiguous ? frame.width * frame.height : frame.width;
    if (!encoder_->write(frame.row(y), pixels * 4)) {
      return fail(DrawingError::Code::cannotWrite, "ffmpeg stopped taking frames for " + path_);
    }
  }
  return true;
}

bool DrawingVideoRecorder::finish() {
  // A repeated call, such as the destructor's after an explicit finish(), only reports the last
  // outcome again.
  if (!recording()) return !failed_;
  DrawingExitFinisher::remove(this);
  const DrawingChildProcess::End end = encoder_->finish();
  // Released before the outcome is judged, so that a failed recording does not keep its encoder
  // either; `end` is a copy and stays usable.
  encoder_.reset();
  if (!end.waited)
    return fail(DrawingError::Code::cannotWrite, "lost track of ffmpeg for " + path_);
  if (!end.exited || end.status != 0) {
    return fail(
        DrawingError::Code::cannotWrite,
        "ffmpeg could not write " + path_ +
            (end.exited ? " (status " + std::to_string(end.status) + ")" : " (ended by a signal)"));
  }
  return !failed_;
}
