#pragma once

// Records frames into a video file through an ffmpeg process: H.264 in MP4, 4:2:0 chroma and
// even sizes (an odd width or height gets a copy of its last column or row), so that every
// player opens it. Frames go down a pipe straight from the caller's pixels (ffmpeg reads packed
// 0xAARRGGBB as its "bgra"); each frame is one frame of a video at a constant rate.
// ffmpeg is looked up on PATH and runs in a process group of its own, so a Ctrl+C in the
// terminal reaches the program (SDL makes it a quit) and not the encoder: every frame handed in
// is in the file once finish() returns, also when the process ends through exit() (the
// window's quit path) while recording. Failures return false and leave the reason in failure() (a
// missing ffmpeg says so and how to install it); nothing throws. POSIX systems only (Linux
// tested); on Windows start() fails, saying so.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "DrawingError.h"
#include "DrawingPixelView.h"

class DrawingChildProcess;

class DrawingVideoRecorder {
 public:
  struct Options {
    double framesPerSecond = 60;
    int quality = 18;  // x264's constant rate factor: 0 lossless, 18 visually lossless, 51 worst
    std::string program = "ffmpeg";
  };

  DrawingVideoRecorder();
  DrawingVideoRecorder(const DrawingVideoRecorder&) = delete;
  DrawingVideoRecorder& operator=(const DrawingVideoRecorder&) = delete;
  // Finishes the file.
  ~DrawingVideoRecorder();

  // Starts ffmpeg writing `path` (created or replaced) for width × height frames.
  bool start(const std::string& path, size_t width, size_t height);
  bool start(const std::string& path, size_t width, size_t height, const Options& options);
  // Hands the frame to ffmpeg; waits while ffmpeg is busy. False once recording has failed, or
  // for a frame of another size.
  bool add(const DrawingPixelReadView& frame);
  // Ends the input and waits for ffmpeg to complete the file; false when it did not.
  bool finish();

  bool recording() const { return encoder_ != nullptr; }
  // Why recording failed, as a DrawingError with its code (unsupported for a missing ffmpeg or
  // on Windows, cannotWrite, badArgument, sizeMismatch); nothing while recording has not failed.
  const std::optional<DrawingError>& failure() const { return failure_; }
  // The same failure's reason alone; empty while recording has not failed.
  const std::string& error() const;

 private:
  bool fail(DrawingError::Code code, const std::string& reason);

  std::string path_;
  size_t width_ = 0, height_ = 0;
  std::unique_ptr<DrawingChildProcess> encoder_;  // ffmpeg while recording
  bool failed_ = false;
  std::optional<DrawingError> failure_;
};
