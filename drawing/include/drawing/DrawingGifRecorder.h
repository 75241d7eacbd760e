#pragma once

// Records frames into an animated GIF file, encoding on a worker thread (DrawingWorkQueue) so
// that the frame loop is held up only by copying its frame. Each frame is shown for the time that
// really passed until the next one, in hundredths of a second (GIF's unit); a frame that comes less
// than 2 cs after the one before replaces it, since players show shorter delays as 10 cs. A frame
// equal to the one before only lengthens it, and a frame is stored as the rectangle that changed.
// Colours: frames with at most 256 colours are exact; others go through DrawingPaletteQuantiser
// (median cut, ordered dithering by default), with a palette of each frame's own or the first
// frame's palette shared by all.
// Every frame handed in is in the file once finish() returns, also when the process ends
// through exit() (the window's quit path) while recording. Failures return false and leave the
// reason in failure(); nothing throws.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "DrawingError.h"
#include "DrawingPaletteQuantiser.h"
#include "DrawingPixelView.h"

class DrawingGifRecorder {
 public:
  enum class Palette { perFrame, shared };
  struct Options {
    Palette palette = Palette::perFrame;
    DrawingPaletteQuantiser::Dither dither = DrawingPaletteQuantiser::Dither::ordered;
    int colours = 256;  // 2 to 256
    int loops = 0;      // times the animation plays after the first; 0 forever
  };

  DrawingGifRecorder();
  DrawingGifRecorder(const DrawingGifRecorder&) = delete;
  DrawingGifRecorder& operator=(const DrawingGifRecorder&) = delete;
  // Finishes the file.
  ~DrawingGifRecorder();

  // Creates or replaces `path` for width × height frames; the clock starts now.
  bool start(const std::string& path, size_t width, size_t height);
  bool start(const std::string& path, size_t width, size_t height, const Options& options);
  // Queues a copy of the frame, timed now (or at `seconds` after start); waits while a few
  // frames are already waiting. False once recording has failed, or for a frame of another size.
  bool add(const DrawingPixelReadView& frame);
  bool add(const DrawingPixelReadView& frame, double seconds);
  // Writes what is queued and closes the file; the last frame is shown as long as the one
  // before it (1/10 s when it is the only one). False when any of it could not be written.
  bool finish();

  bool recording() const;
  // Why recording failed, as a DrawingError with its code (cannotWrite, outOfMemory,
  // badArgument, sizeMismatch); nothing while recording has not failed.
  std::optional<DrawingError> failure() const;
  // The same failure's reason alone; empty while recording has not failed.
  std::string error() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};
