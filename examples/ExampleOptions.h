#pragma once

// Command line shared by the examples: with no arguments an example runs until Escape or window
// close, at about 60 frames a second; with --frames N --save FILE.png|.ppm|.bmp it draws N
// frames as fast as it can, saves the last one and exits. --record DIR writes every frame as
// DIR/frame-000001.png, frame-000002.png and so on, for turning into a video, on a worker thread
// (FrameRecorder).

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include <drawing/DrawingFrameClock.h>
#include <drawing/DrawingWindow.h>

#include "FrameRecorder.h"

struct ExampleOptions {
  long frames = -1;  // -1: run until the user quits
  std::string savePath;
  std::string recordDir;
  std::string file;  // the one file argument, for examples that take one

  static ExampleOptions parse(int argc, char* argv[], const char* fileArgument = nullptr) {
    ExampleOptions options;
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--frames" && i + 1 < argc) {
        char* end = nullptr;
        errno = 0;
        options.frames = std::strtol(argv[++i], &end, 10);
        if (*end != '\0' || errno == ERANGE || options.frames < 1) usage(argv[0], fileArgument);
      } else if (arg == "--record" && i + 1 < argc) {
        options.recordDir = argv[++i];
        std::error_code error;
        std::filesystem::create_directories(options.recordDir, error);
        if (error) {
          std::cerr << "cannot record into " << options.recordDir << ": " << error.message()
                    << "\n";
          std::exit(2);
        }
      } else if (arg == "--save" && i + 1 < argc) {
        options.savePath = argv[++i];
        if (!endsWith(options.savePath, ".png") && !endsWith(options.savePath, ".ppm") &&
            !endsWith(options.savePath, ".bmp")) {
          usage(argv[0], fileArgument);
        }
      } else if (fileArgument != nullptr && options.file.empty() && arg.rfind("--", 0) != 0) {
        options.file = arg;
      } else {
        usage(argv[0], fileArgument);
      }
    }
    if ((options.frames > 0) != !options.savePath.empty()) usage(argv[0], fileArgument);
    if (!options.recordDir.empty()) recorder().start(options.recordDir);
    return options;
  }

  // True while another frame is to be drawn.
  bool keepGoing(long frame) const {
    if (frame == 0 && frames < 0) hintWhenInvisible();
    return frames < 0 || frame < frames;
  }

  // After each renderFrame: records the frame with --record, and interactively holds the loop to
  // about 60 frames a second, so animations run at the same pace on any machine.
  template <typename Frame>
  void endFrame(const Frame& window) {
    if (recorder().recording() &&
        !recorder().add(window.pixelBuffer, window.width, window.height)) {
      std::exit(1);
    }
    if (frames < 0) clock.tick();
  }

  // Saves the frame when asked to; the process's exit status.
  int finish(const DrawingWindow& window) const {
    if (!recorder().finish()) return 1;
    if (savePath.empty()) return 0;
    const bool saved = endsWith(savePath, ".png")   ? window.savePNG(savePath)
                       : endsWith(savePath, ".bmp") ? window.saveBMP(savePath)
                                                    : window.savePPM(savePath);
    if (!saved) {
      std::cerr << "could not save " << savePath << "\n";
      return 1;
    }
    std::cout << "saved " << savePath << "\n";
    return 0;
  }

 private:
  DrawingFrameClock clock{60};

  // Static, so that a process ended by exit() (Escape, window close) still writes every frame
  // recorded so far: its destructor drains the queue.
  static FrameRecorder& recorder() {
    static FrameRecorder instance;
    return instance;
  }

  // Without a display SDL falls back to its offscreen driver: the example then runs, invisibly,
  // until it is killed. Say so, once.
  static void hintWhenInvisible() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::string(driver) == "offscreen") {
      std::cerr << "no display: running invisibly on SDL's offscreen driver (try --frames N --save "
                   "FILE.png, or run under xvfb-run)\n";
    }
  }
  static bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
  }
  [[noreturn]] static void usage(const char* program, const char* fileArgument) {
    std::cerr << "usage: " << program
              << " [--frames N --save FILE.png|FILE.ppm|FILE.bmp] [--record DIR]";
    if (fileArgument != nullptr) std::cerr << " [" << fileArgument << "]";
    std::cerr << "\n";
    std::exit(2);
  }
};
