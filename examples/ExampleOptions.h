#pragma once

// Command line shared by the examples: with no arguments an example runs until Escape or window
// close, at about 60 frames a second; with --frames N --save FILE.png|.ppm|.bmp it draws N
// frames as fast as it can, saves the last one and exits.

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <string>

#include <drawing/DrawingFrameClock.h>
#include <drawing/DrawingWindow.h>

struct ExampleOptions {
  long frames = -1;  // -1: run until the user quits
  std::string savePath;

  static ExampleOptions parse(int argc, char* argv[]) {
    ExampleOptions options;
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--frames" && i + 1 < argc) {
        char* end = nullptr;
        errno = 0;
        options.frames = std::strtol(argv[++i], &end, 10);
        if (*end != '\0' || errno == ERANGE || options.frames < 1) usage(argv[0]);
      } else if (arg == "--save" && i + 1 < argc) {
        options.savePath = argv[++i];
        if (!endsWith(options.savePath, ".png") && !endsWith(options.savePath, ".ppm") &&
            !endsWith(options.savePath, ".bmp")) {
          usage(argv[0]);
        }
      } else {
        usage(argv[0]);
      }
    }
    if ((options.frames > 0) != !options.savePath.empty()) usage(argv[0]);
    return options;
  }

  // True while another frame is to be drawn. Interactively, it also holds the loop to about 60
  // frames a second, so animations run at the same pace on any machine.
  bool keepGoing(long frame) {
    if (frames >= 0) return frame < frames;
    if (frame == 0) hintWhenInvisible();
    clock.tick();
    return true;
  }

  // Saves the frame when asked to; the process's exit status.
  int finish(const DrawingWindow& window) const {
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
  [[noreturn]] static void usage(const char* program) {
    std::cerr << "usage: " << program << " [--frames N --save FILE.png|FILE.ppm|FILE.bmp]\n";
    std::exit(2);
  }
};
