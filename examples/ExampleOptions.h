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
//
// A farm's work unit: --frame-range A-B draws frames A to B (numbered from 1) as fast as it can,
// each as it would be in a run from frame 1, and with --record DIR writes them as
// DIR/frame-00000A.png to DIR/frame-00000B.png. The examples that accumulate light take
// --passes A-B instead (passes numbered from 1, each the same samples in any run) and --film
// FILE.npy, which saves the light frame's whole state, to merge with other ranges' films
// (tools/merge); --checkpoint N saves the film every N passes (whole or not at all: written
// beside, then renamed over the last), and --resume goes on from the film, if there is one, so a
// render killed at any point finishes with the picture it would have had.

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
#include <system_error>
#include <utility>
#include <vector>

#include <drawing/DrawingDisplayControls.h>
#include <drawing/DrawingError.h>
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
  long firstFrame = 1;      // --frame-range: the number of the first frame drawn
  bool frameRange = false;  // frames numbered as in the range, to save without --save
  long firstPass = 1;       // --passes: the number of the first pass traced
  bool passRange = false;
  std::string filmPath;  // --film: the light frame's whole state, saved at the end
  long checkpoint = 0;   // --checkpoint N: the film saved every N passes too
  bool resume = false;   // --resume: go on from the film, if there is one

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
      } else if ((arg == "--frame-range" || (keepsLight && arg == "--passes")) && i + 1 < argc) {
        long first = 0, last = 0;
        if (!range(argv[++i], first, last)) usage(argv[0], fileArgument, keepsLight);
        options.frames = last - first + 1;
        (arg == "--passes" ? options.firstPass : options.firstFrame) = first;
        (arg == "--passes" ? options.passRange : options.frameRange) = true;
      } else if (keepsLight && arg == "--film" && i + 1 < argc) {
        options.filmPath = argv[++i];
        if (DrawingImageFile::extensionOf(options.filmPath) != "npy")
          usage(argv[0], fileArgument, keepsLight);
      } else if (keepsLight && arg == "--checkpoint" && i + 1 < argc) {
        char* end = nullptr;
        errno = 0;
        options.checkpoint = std::strtol(argv[++i], &end, 10);
        if (*end != '\0' || errno == ERANGE || options.checkpoint < 1)
          usage(argv[0], fileArgument, keepsLight);
      } else if (keepsLight && arg == "--resume") {
        options.resume = true;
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
    // A run of a set length keeps something: a picture, a film, or a range's numbered frames.
    const bool keeps = !options.savePath.empty() || !options.filmPath.empty() ||
                       (options.frameRange && !options.recordPath.empty());
    if ((options.frames > 0) != keeps || (options.frameRange && options.passRange) ||
        ((options.checkpoint > 0 || options.resume) && options.filmPath.empty())) {
      usage(argv[0], fileArgument, keepsLight);
    }
    if (recordingKind(options.recordPath) == Recording::folder)
      recorder().start(options.recordPath, options.firstFrame);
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

  // The number of the loop's frame `frame` (0 for the first drawn) in a run from frame 1, less
  // one: what an animation is drawn at, so a range's frames are those of the whole run.
  long frameNumber(long frame) const { return firstFrame - 1 + frame; }

  // For the examples that accumulate light: the seed of the loop's pass `pass` (0 for the first
  // traced in this range), which is the pass's number less one.
  uint32_t passSeed(long pass) const { return static_cast<uint32_t>(firstPass - 1 + pass); }

  // With --resume and a film at --film: the film read into `light` (a frame of its size), and
  // how many of the range's passes it holds, each pixel one sample a pass; 0 otherwise. A film
  // that is no such part of this range ends the program with status 1, saying why.
  long resumeLight(DrawingLightFrame& light) const {
    std::error_code ignored;
    if (!resume || !std::filesystem::exists(pathOf(filmPath), ignored)) return 0;
    try {
      DrawingLightFrame film = DrawingLightFrame::readFilm(filmPath);
      const uint32_t done = film.samples(0, 0);
      bool whole =
          film.width() == light.width() && film.height() == light.height() && long(done) <= frames;
      for (size_t y = 0; whole && y < film.height(); ++y) {
        for (size_t x = 0; whole && x < film.width(); ++x) whole = film.samples(x, y) == done;
      }
      if (!whole) {
        std::cerr << "cannot resume from " << filmPath << ": not a film of whole passes of this "
                  << "picture within the range\n";
        std::exit(1);
      }
      light = std::move(film);
      std::cout << "resumed " << filmPath << " at " << done << " passes" << std::endl;
      return long(done);
    } catch (const DrawingError& error) {
      std::cerr << "cannot resume: " << error.what() << "\n";
      std::exit(1);
    }
  }

  // After each pass of a range (`done` of them so far): with --checkpoint N, every N passes,
  // the film is saved, whole or not at all. Ends the program with status 1 when it cannot be.
  void passDone(const DrawingLightFrame& light, long done) const {
    if (checkpoint <= 0 || done % checkpoint != 0 || done == frames) return;
    if (!saveFilm(light)) std::exit(1);
    std::cout << "checkpoint " << filmPath << " at " << done << " passes" << std::endl;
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

  // Saves the frame when asked to, or the light for a .pfm or .hdr file, and the film with
  // --film; the exit status.
  int finish(const DrawingWindow& window, const DrawingLightFrame& light) const {
    if (!filmPath.empty()) {
      if (!saveFilm(light)) return 1;
      std::cout << "saved " << filmPath << "\n";
      if (savePath.empty()) return finishRecording(window, savePath);
    }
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

  // "A-B", numbers from 1, A <= B.
  static bool range(const char* text, long& first, long& last) {
    char* end = nullptr;
    errno = 0;
    first = std::strtol(text, &end, 10);
    if (end == text || *end != '-' || errno == ERANGE || first < 1) return false;
    const char* second = end + 1;
    last = std::strtol(second, &end, 10);
    return end != second && *end == '\0' && errno != ERANGE && last >= first &&
           last - first < 1000000000;
  }

  static std::filesystem::path pathOf(const std::string& name) {
    return std::filesystem::u8path(name);
  }

  // The film at --film, written beside it and renamed over it, so that a process killed while
  // writing leaves the last film whole.
  bool saveFilm(const DrawingLightFrame& light) const {
    const std::string part = filmPath + ".part";
    std::error_code error;
    if (!light.saveFilm(part)) {
      std::cerr << "could not save " << filmPath << ": " << DrawingError::lastFailure()->what()
                << "\n";
      return false;
    }
    std::filesystem::rename(pathOf(part), pathOf(filmPath), error);
    if (error) {
      std::cerr << "could not save " << filmPath << ": " << error.message() << "\n";
      std::filesystem::remove(pathOf(part), error);
      return false;
    }
    return true;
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
              << "] [--record FILE.gif|FILE.mp4|DIR] [--scale N] [--vsync] [--no-overlay]"
              << (keepsLight ? " [--passes A-B] [--film FILE.npy [--checkpoint N] [--resume]]"
                             : " [--frame-range A-B]");
    if (fileArgument != nullptr) std::cerr << " [" << fileArgument << "]";
    std::cerr << "\n";
    std::exit(2);
  }
};
