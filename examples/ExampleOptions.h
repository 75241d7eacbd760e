#pragma once

// Command line and keys shared by the examples: with no arguments an example runs until Escape or
// window close, at about 60 frames a second; with --frames N --save FILE.png|.ppm|.bmp|.pfm it
// draws N frames as fast as it can, saves the last one and exits. --record takes a GIF file
// (FILE.gif: DrawingGifRecorder), a video (FILE.mp4: DrawingVideoRecorder, through ffmpeg) or a
// folder that gets every frame as DIR/frame-000001.png, frame-000002.png and so on
// (FrameRecorder); interactively frames are timed as they really come, with --frames at 50 (GIF)
// or 60 (video) a second. --scale N shows the frame N screen pixels to a pixel (0: the largest that
// fits the screen); --vsync paces frames by the display instead of a 60 Hz clock. Keys: F11 toggles
// fullscreen, F12 saves a screenshot (screenshot-0001.png, the first name not taken, in the
// current folder). Interactively, the time a frame took to draw is shown in the top-left corner
// (--no-overlay hides it); the overlay goes to the screen only, so the frame the program keeps,
// saves, records and screenshots is the picture alone.

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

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

#include <drawing/DrawingDisplayControls.h>
#include <drawing/DrawingFrameClock.h>
#include <drawing/DrawingGifRecorder.h>
#include <drawing/DrawingImageFile.h>
#include <drawing/DrawingInputState.h>
#include <drawing/DrawingLightFrame.h>
#include <drawing/DrawingText.h>
#include <drawing/DrawingTextError.h>
#include <drawing/DrawingVideoRecorder.h>
#include <drawing/DrawingWindow.h>

#include "FrameRecorder.h"

struct ExampleOptions {
  long frames = -1;  // -1: run until the user quits
  std::string savePath;
  std::string recordPath;  // a .gif or .mp4 file, or a folder
  std::string file;        // the one file argument, for examples that take one
  int scale = 1;           // screen pixels to a frame pixel; 0: the largest that fits
  bool overlay = true;
  bool vsync = false;

  // `keepsLight`: the example accumulates light, and --save FILE.pfm or FILE.hdr saves that
  // linear light (finish with the light frame) rather than the 8-bit frame.
  static ExampleOptions parse(int argc, char* argv[], const char* fileArgument = nullptr,
                              bool keepsLight = false) {
    ExampleOptions options;
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--frames" && i + 1 < argc) {
        char* end = nullptr;
        errno = 0;
        options.frames = std::strtol(argv[++i], &end, 10);
        if (*end != '\0' || errno == ERANGE || options.frames < 1)
          usage(argv[0], fileArgument, keepsLight);
      } else if (arg == "--record" && i + 1 < argc) {
        options.recordPath = argv[++i];
        if (recordingKind(options.recordPath) == Recording::folder) {
          std::error_code error;
          std::filesystem::create_directories(options.recordPath, error);
          if (error) {
            std::cerr << "cannot record into " << options.recordPath << ": " << error.message()
                      << "\n";
            std::exit(2);
          }
        }
      } else if (arg == "--vsync") {
        options.vsync = true;
      } else if (arg == "--scale" && i + 1 < argc) {
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(argv[++i], &end, 10);
        if (*end != '\0' || errno == ERANGE || value < 0 || value > 64)
          usage(argv[0], fileArgument, keepsLight);
        options.scale = static_cast<int>(value);
      } else if (arg == "--no-overlay") {
        options.overlay = false;
      } else if (arg == "--save" && i + 1 < argc) {
        options.savePath = argv[++i];
        const std::string extension = DrawingImageFile::extensionOf(options.savePath);
        if (extension != "png" && extension != "ppm" && extension != "bmp" && extension != "pfm" &&
            !(keepsLight && extension == "hdr")) {
          usage(argv[0], fileArgument, keepsLight);
        }
      } else if (fileArgument != nullptr && options.file.empty() && arg.rfind("--", 0) != 0) {
        options.file = arg;
      } else {
        usage(argv[0], fileArgument, keepsLight);
      }
    }
    if ((options.frames > 0) != !options.savePath.empty()) usage(argv[0], fileArgument, keepsLight);
    if (recordingKind(options.recordPath) == Recording::folder)
      recorder().start(options.recordPath);
    if (options.vsync) options.clock = DrawingFrameClock(0);
    return options;
  }

  // The frame's input, taken once a frame before drawing: F11 toggles fullscreen, F12 saves a
  // screenshot; Escape and window close end the program. The first call also starts what needs
  // the window: vsync, and recording into a file.
  const DrawingInputState& takeInput(DrawingWindow& window) {
    if (!input) {
      input = std::make_unique<DrawingInputState>(window);
      if (vsync && !DrawingDisplayControls::setVsync(window, true)) {
        std::cerr << "no vsync: " << SDL_GetError() << "\n";
      }
      startFileRecording(window);
    }
    input->update();
    if (input->keyPressed(SDLK_F11)) DrawingDisplayControls::toggleFullscreen(window);
    if (input->keyPressed(SDLK_F12)) screenshot(window);
    return *input;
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
    text->draw(window, kOverlayX + 1, kOverlayY + 1, line.str(), kOverlaySize, 0xFF000000);
    text->draw(window, kOverlayX, kOverlayY, line.str(), kOverlaySize, 0xFFFFFFFF);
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
    const DrawingPixelReadView view = window;
    // Interactively, as they really come; with --frames, at 50 a second, the fastest that GIF
    // players keep every frame of.
    const bool added =
        gif().recording()
            ? (frames < 0 ? gif().add(view) : gif().add(view, static_cast<double>(recorded) / 50.0))
            : !video().recording() || video().add(view);
    if (!added) {
      std::cerr << "recording stopped: " << gif().error() << video().error() << "\n";
      std::exit(1);
    }
    ++recorded;
    if (frames < 0) clock.tick();
    frameStart = SDL_GetPerformanceCounter();
  }

  // Saves the frame when asked to, or the light for a .pfm or .hdr file; the exit status.
  int finish(const DrawingWindow& window, const DrawingLightFrame& light) const {
    const std::string extension = DrawingImageFile::extensionOf(savePath);
    if (extension != "pfm" && extension != "hdr") return finish(window);
    const int status = finishRecording(DrawingWindow(), std::string());
    if (status != 0) return status;
    if (!light.save(savePath)) {
      std::cerr << "could not save " << savePath << "\n";
      return 1;
    }
    std::cout << "saved " << savePath << "\n";
    return 0;
  }

  // Saves the frame when asked to; the process's exit status.
  int finish(const DrawingWindow& window) const { return finishRecording(window, savePath); }

 private:
  // Ends the recordings, then saves the frame to `path` unless it is empty.
  int finishRecording(const DrawingWindow& window, const std::string& path) const {
    if (!recorder().finish()) return 1;
    if (!gif().finish() || !video().finish()) {
      std::cerr << "could not record " << recordPath << ": " << gif().error() << video().error()
                << "\n";
      return 1;
    }
    if (path.empty()) return 0;
    if (!DrawingImageFile::save(window, path)) {
      std::cerr << "could not save " << path << "\n";
      return 1;
    }
    std::cout << "saved " << path << "\n";
    return 0;
  }

  DrawingFrameClock clock{60};
  std::unique_ptr<DrawingInputState> input;
  long recorded = 0;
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
  // recorded so far: its destructor drains the queue. (The GIF and video recorders finish their
  // files on exit() by themselves.)
  static FrameRecorder& recorder() {
    static FrameRecorder instance;
    return instance;
  }
  static DrawingGifRecorder& gif() {
    static DrawingGifRecorder instance;
    return instance;
  }
  static DrawingVideoRecorder& video() {
    static DrawingVideoRecorder instance;
    return instance;
  }

  enum class Recording { none, gif, video, folder };
  static Recording recordingKind(const std::string& path) {
    if (path.empty()) return Recording::none;
    const std::string extension = DrawingImageFile::extensionOf(path);
    if (extension == "gif") return Recording::gif;
    if (extension == "mp4" || extension == "mkv" || extension == "mov") return Recording::video;
    return Recording::folder;
  }

  void startFileRecording(const DrawingWindow& window) {
    const Recording kind = recordingKind(recordPath);
    const bool started =
        kind == Recording::gif     ? gif().start(recordPath, window.width, window.height)
        : kind == Recording::video ? video().start(recordPath, window.width, window.height)
                                   : true;
    if (!started) {
      std::cerr << "cannot record " << recordPath << ": " << gif().error() << video().error()
                << "\n";
      std::exit(1);
    }
  }

  // Creates an empty file of that name unless one exists (false, errno EEXIST).
  static bool claimName(const char* name) {
#ifdef _WIN32
    const int claimed = _open(name, _O_WRONLY | _O_CREAT | _O_EXCL, _S_IREAD | _S_IWRITE);
    if (claimed < 0) return false;
    _close(claimed);
#else
    const int claimed = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (claimed < 0) return false;
    ::close(claimed);
#endif
    return true;
  }

  // Saves the frame as the first screenshot-NNNN.png not taken in the current folder; the name
  // is claimed by creating the file, so nothing is ever overwritten.
  static void screenshot(const DrawingWindow& window) {
    for (int number = 1; number <= 9999; ++number) {
      char name[32];
      std::snprintf(name, sizeof name, "screenshot-%04d.png", number);
      if (!claimName(name)) {
        if (errno == EEXIST) continue;
        break;
      }
      if (DrawingImageFile::savePNG(window, name)) {
        std::cout << "screenshot saved to " << name << std::endl;
        return;
      }
      std::remove(name);
      break;
    }
    std::cerr << "could not save a screenshot in the current folder\n";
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
  [[noreturn]] static void usage(const char* program, const char* fileArgument, bool keepsLight) {
    std::cerr << "usage: " << program << " [--frames N --save FILE.png|FILE.ppm|FILE.bmp|FILE.pfm"
              << (keepsLight ? "|FILE.hdr" : "")
              << "] [--record FILE.gif|FILE.mp4|DIR] [--scale N] [--vsync] [--no-overlay]";
    if (fileArgument != nullptr) std::cerr << " [" << fileArgument << "]";
    std::cerr << "\n";
    std::exit(2);
  }
};
