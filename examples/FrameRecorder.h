#pragma once

// Writes frames as numbered PNG files (DIR/frame-000001.png, ...) on the library's worker queue,
// so that the frame loop is held up only by copying the frame: the worker encodes and writes
// while the loop draws the next one. At most a few frames wait; a loop that outruns the disk
// waits for room rather than dropping frames or growing without bound. Every frame handed in is
// on disk once finish() returns, or when the process ends through exit() (the window's quit
// path): the recorder is meant to live in static storage, whose destructor runs then.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include <drawing/DrawingImageFile.h>
#include <drawing/DrawingWorkQueue.h>

class FrameRecorder {
 public:
  // Frames numbered from `first`.
  void start(std::string directory, long first = 1) {
    directory_ = std::move(directory);
    numbered_ = first - 1;
    queue_.start();
  }
  bool recording() const { return queue_.running(); }

  // Queues a copy of the frame's pixels; waits while the queue is full. False once a frame
  // could not be written (the worker says which on standard error).
  bool add(const std::vector<uint32_t>& pixels, size_t width, size_t height) {
    return queue_.add([this, number = ++numbered_, width, height, pixels] {
      return write(number, {width, height, width, pixels.data()});
    });
  }

  // Writes what is queued and stops the worker; false when a frame could not be written.
  bool finish() { return queue_.finish(); }

 private:
  // Saved through the library, so that a page offers each frame as a download and a UTF-8
  // folder name works on Windows too.
  bool write(long number, const DrawingPixelReadView& frame) const {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06ld.png", number);
    const std::string path = (std::filesystem::u8path(directory_) / name).u8string();
    const bool written = DrawingImageFile::savePNG(frame, path);
    if (!written) std::cerr << "could not save " << path << "\n";
    return written;
  }

  std::string directory_;
  long numbered_ = 0;
  DrawingWorkQueue queue_;  // last: its worker stops before the rest goes
};
