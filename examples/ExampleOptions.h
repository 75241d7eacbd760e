#pragma once

// Command line shared by the examples: with no arguments an example runs until Escape or window
// close, at about 60 frames a second; with --frames N --save FILE.png|.ppm|.bmp|.pfm it draws N
// frames as fast as it can, saves the last one and exits. --record DIR writes every frame as
// DIR/frame-000001.png, frame-000002.png and so on, for turning into a video, on a worker thread
// (FrameRecorder). --scale N shows the frame N screen pixels to a pixel (0: the largest that fits
// the screen). Interactively, the time a frame took to draw is shown in the top-left corner
// (--no-overlay hides it); the overlay goes to the screen only, so the frame the program keeps,
// saves and records is the picture alone.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <drawing/DrawingFrameClock.h>
#include <drawing/DrawingImageFile.h>
#include <drawing/DrawingText.h>
#include <drawing/DrawingTextError.h>
#include <drawing/DrawingWindow.h>

#include "FrameRecorder.h"

struct ExampleOptions {
  long frames = -1;  // -1: run until the user quits
  std::string savePath;
  std::string recordDir;
  std::string file;  // the one file argument, for examples that take one
  int scale = 1;     // screen pixels to a frame pixel; 0: the largest that fits
  bool overlay = true;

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
      } else if (arg == "--scale" && i + 1 < argc) {
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(argv[++i], &end, 10);
        if (*end != '\0' || errno == ERANGE || value < 0 || value > 64)
          usage(argv[0], fileArgument);
        options.scale = static_cast<int>(value);
      } else if (arg == "--no-overlay") {
        options.overlay = false;
      } else if (arg == "--save" && i + 1 < argc) {
        options.savePath = argv[++i];
        const std::string extension = DrawingImageFile::extensionOf(options.savePath);
        if (extension != "png" && extension != "ppm" && extension != "bmp" && extension != "pfm") {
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

  // Shows the frame: renderFrame, with the overlay when running interactively (the time the
  // frame took to draw, and `note`). The pixels under the overlay are put back afterwards.
  void present(DrawingWindow& window, const std::string& note = std::string()) {
    const Uint64 now = SDL_GetPerformanceCounter();
    if (frames >= 0 || !overlay || !openFont()) {
      window.renderFrame();
      return;
    }
    const double milliseconds = 1000.0 * static_cast<double>(now - frameStart) /
                                static_cast<double>(SDL_GetPerformanceFrequency());
    smoothedMilliseconds =
        smoothedMilliseconds == 0 ? milliseconds : 0.9 * smoothedMilliseconds + 0.1 * milliseconds;
    std::ostringstream line;
    line << std::fixed << std::setprecision(1) << smoothedMilliseconds << " ms" << note;
    const DrawingText::Box box = text->measure(line.str(), kOverlaySize);
    // Kept: the corner the overlay (and its shadow, a pixel down and right) covers.
    const size_t right = std::min(window.width, size_t(kOverlayX + box.width + 1));
    const size_t bottom = std::min(window.height, size_t(kOverlayY + box.height + 1));
    std::vector<uint32_t> under;
    for (size_t y = kOverlayY; y < bottom; ++y) {
      for (size_t x = kOverlayX; x < right; ++x)
        under.push_back(window.pixelBuffer[y * window.width + x]);
    }
    text->draw(window, kOverlayX + 1, kOverlayY + 1, line.str(), kOverlaySize, 0x000000);
    text->draw(window, kOverlayX, kOverlayY, line.str(), kOverlaySize, 0xFFFFFF);
    window.renderFrame();
    auto kept = under.begin();
    for (size_t y = kOverlayY; y < bottom; ++y) {
      for (size_t x = kOverlayX; x < right; ++x) window.pixelBuffer[y * window.width + x] = *kept++;
    }
  }

  // After each frame is shown: records it with --record, and interactively holds the loop to
  // about 60 frames a second, so animations run at the same pace on any machine.
  template <typename Frame>
  void endFrame(const Frame& window) {
    if (recorder().recording() &&
        !recorder().add(window.pixelBuffer, window.width, window.height)) {
      std::exit(1);
    }
    if (frames < 0) clock.tick();
    frameStart = SDL_GetPerformanceCounter();
  }

  // Saves the frame when asked to; the process's exit status.
  int finish(const DrawingWindow& window) const {
    if (!recorder().finish()) return 1;
    if (savePath.empty()) return 0;
    if (!DrawingImageFile::save(DrawingImageFile::View::of(window), savePath)) {
      std::cerr << "could not save " << savePath << "\n";
      return 1;
    }
    std::cout << "saved " << savePath << "\n";
    return 0;
  }

 private:
  DrawingFrameClock clock{60};
  static constexpr int kOverlayX = 4, kOverlayY = 3, kOverlaySize = 13;
  std::unique_ptr<DrawingText> text;
  bool fontMissing = false;
  Uint64 frameStart = SDL_GetPerformanceCounter();
  double smoothedMilliseconds = 0;

  // The overlay's font, opened on first use; without it the overlay is left out, said once.
  bool openFont() {
    if (text || fontMissing) return !fontMissing;
    try {
      text = std::make_unique<DrawingText>();
    } catch (const DrawingTextError& error) {
      std::cerr << "no overlay: " << error.what() << "\n";
      fontMissing = true;
    }
    return !fontMissing;
  }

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
  [[noreturn]] static void usage(const char* program, const char* fileArgument) {
    std::cerr
        << "usage: " << program
        << " [--frames N --save FILE.png|FILE.ppm|FILE.bmp|FILE.pfm] [--record DIR] [--scale N]"
           " [--no-overlay]";
    if (fileArgument != nullptr) std::cerr << " [" << fileArgument << "]";
    std::cerr << "\n";
    std::exit(2);
  }
};
