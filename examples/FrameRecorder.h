#pragma once

// Writes frames as numbered PNG files (DIR/frame-000001.png, ...) on a worker thread, so that the
// frame loop is held up only by copying the frame: the worker encodes and writes while the loop
// draws the next one. At most a few frames wait; a loop that outruns the disk waits for room
// rather than dropping frames or growing without bound. Every frame handed in is on disk once
// finish() returns, or when the process ends through exit() (the window's quit path): the
// recorder is meant to live in static storage, whose destructor runs then.

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <drawing/DrawingPngEncoder.h>

class FrameRecorder {
 public:
  FrameRecorder() = default;
  FrameRecorder(const FrameRecorder&) = delete;
  FrameRecorder& operator=(const FrameRecorder&) = delete;
  ~FrameRecorder() { finish(); }

  void start(std::string directory) {
    directory_ = std::move(directory);
    worker_ = std::thread([this] { work(); });
  }
  bool recording() const { return worker_.joinable(); }

  // Queues a copy of the frame's pixels; waits while the queue is full. False once a frame
  // could not be written (the worker says which on standard error).
  bool add(const std::vector<uint32_t>& pixels, size_t width, size_t height) {
    std::unique_lock<std::mutex> lock(mutex_);
    roomLeft_.wait(lock, [this] { return queue_.size() < kMostWaiting || failed_; });
    if (failed_) return false;
    queue_.push_back(Frame{++numbered_, width, height, pixels});
    work_.notify_one();
    return true;
  }

  // Writes what is queued and stops the worker; false when a frame could not be written.
  bool finish() {
    if (!worker_.joinable()) return !failed_;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    work_.notify_one();
    worker_.join();
    return !failed_;
  }

 private:
  static constexpr size_t kMostWaiting = 3;
  struct Frame {
    long number;
    size_t width, height;
    std::vector<uint32_t> pixels;
  };

  void work() {
    for (;;) {
      Frame frame;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        work_.wait(lock, [this] { return !queue_.empty() || stopping_; });
        if (queue_.empty()) return;
        frame = std::move(queue_.front());
        queue_.pop_front();
      }
      roomLeft_.notify_one();
      if (!write(frame)) {
        std::lock_guard<std::mutex> lock(mutex_);
        failed_ = true;
        queue_.clear();
        roomLeft_.notify_all();
        return;
      }
    }
  }

  bool write(const Frame& frame) const {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06ld.png", frame.number);
    const std::string path = (std::filesystem::path(directory_) / name).string();
    const std::vector<unsigned char> png =
        DrawingPngEncoder::encode({frame.width, frame.height, frame.width, frame.pixels.data()});
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool written = file != nullptr && !png.empty() &&
                   std::fwrite(png.data(), 1, png.size(), file) == png.size();
    if (file != nullptr) written = std::fclose(file) == 0 && written;
    if (!written) std::cerr << "could not save " << path << "\n";
    return written;
  }

  std::string directory_;
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable work_, roomLeft_;
  std::deque<Frame> queue_;
  long numbered_ = 0;
  bool stopping_ = false;
  bool failed_ = false;
};
