// The GIF recorder: its worker queue, palettes and frame differences, written through giflib.

#include "DrawingGifRecorder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "DrawingByteSink.h"
#include "DrawingExitFinisher.h"
#include "DrawingWorkQueue.h"

namespace {

// Players show delays under 2 cs as 10 cs.
constexpr int kShortestDelay = 2;

// giflib's output callback: UserData is the sink that writeHeader() hands to EGifOpen. A failed
// write is reported as 0 bytes, which giflib takes as an error because it differs from the length
// asked for.
int writeToFile(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* file = static_cast<DrawingByteSink*>(gif->UserData);
  return file->write(bytes, static_cast<size_t>(length)) ? length : 0;
}

long centiseconds(double seconds) {
  return std::lround(seconds * 100.0);
}

// A colour map of the palette, padded with black to a power of two of at least 2 entries.
ColorMapObject* colourMap(const std::vector<uint32_t>& palette) {
  // A colour map's size must be a power of two: 5 colours need 3 bits and get 8 entries, and 1
  // colour, or none, gets 2.
  const int size =
      std::max(2, 1 << GifBitSize(static_cast<int>(std::max<size_t>(palette.size(), 1))));
  ColorMapObject* map = GifMakeMapObject(size, nullptr);
  if (map == nullptr) return nullptr;
  for (int i = 0; i < size; ++i) {
    const uint32_t colour = static_cast<size_t>(i) < palette.size() ? palette[i] : 0;
    map->Colors[i] = {static_cast<GifByteType>(colour >> 16), static_cast<GifByteType>(colour >> 8),
                      static_cast<GifByteType>(colour)};
  }
  return map;
}

}  // namespace

// What the caller and the worker share. add() queues copies, take() runs on them in the worker,
// and close() runs on the finishing thread once the queue is done, so the worker's fields need no
// lock; failed and failure do.
struct DrawingGifRecorder::State {
  struct Frame {
    std::vector<uint32_t> pixels;
    // When the picture appears, counted from the start of the recording, not how long it shows.
    double seconds = 0;
  };

  // The worker's: encodes what comes (an unchanged frame lengthens the one held, one too soon
  // after it replaces it) and holds the latest frame until the next says how long it shows.
  bool take(Frame next);
  // After the queue: the frame held, then the file closed.
  void close();
  // False when the file could not be written; running out of memory throws std::bad_alloc, which
  // take() and close() catch.
  bool encode(const Frame& frame, int delay);
  bool writeHeader(const std::vector<uint32_t>* globalPalette);
  bool fail(DrawingError::Code code, const std::string& reason);

  std::string path;
  size_t width = 0, height = 0;
  Options options;
  std::chrono::steady_clock::time_point started;
  DrawingWorkQueue queue;
  mutable std::mutex mutex;  // guards failed and failure, which the caller reads
  bool failed = false;
  std::optional<DrawingError> failure;

  // The worker's own (the caller's again once the queue has finished).
  std::unique_ptr<DrawingByteSink> file;
  GifFileType* gif = nullptr;
  DrawingPaletteQuantiser quantiser;
  std::vector<uint32_t> shared;  // the shared palette, once chosen
  std::vector<uint32_t> canvas;  // the pixels the file shows so far
  Frame pending;
  bool havePending = false, written = true;  // written: no write has failed
  bool anyEncoded = false;
  // The last frame has no successor to time it, so close() shows it as long as the one before; a
  // lone frame gets these 10 cs.
  int lastDelay = 10;
  std::vector<uint8_t> indices;
};

DrawingGifRecorder::DrawingGifRecorder() : state_(std::make_unique<State>()) {}

DrawingGifRecorder::~DrawingGifRecorder() {
  finish();
}

bool DrawingGifRecorder::recording() const {
  return state_->queue.running();
}

bool DrawingGifRecorder::start(const std::string& path, size_t width, size_t height) {
  return start(path, width, height, Options{});
}

bool DrawingGifRecorder::start(const std::string& path, size_t width, size_t height,
                               const Options& options) {
  // The earlier recording must be written and closed before its path, size and canvas are
  // overwritten below.
  if (recording()) finish();
  State& s = *state_;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.failed = false;
    s.failure.reset();
  }
  s.path = path;
  s.width = width;
  s.height = height;
  s.options = options;
  s.shared.clear();
  s.havePending = false;
  s.written = true;
  s.anyEncoded = false;
  s.lastDelay = 10;
  if (width == 0 || height == 0 || width > 65535 || height > 65535) {
    return s.fail(DrawingError::Code::badArgument,
                  "a GIF frame is 1 to 65535 pixels wide and high, not " + std::to_string(width) +
                      " x " + std::to_string(height));
  }
  if (options.colours < 2 || options.colours > 256) {
    return s.fail(DrawingError::Code::badArgument,
                  "a GIF palette has 2 to 256 colours, not " + std::to_string(options.colours));
  }
  try {
    // Opened here rather than with the first frame, so that a path that cannot be created fails
    // start() itself. The header still waits for the first encode().
    s.file = std::make_unique<DrawingByteSink>(DrawingByteSink::toFile(path));
    if (!s.file->ok()) {
      const int error = s.file->openError();
      s.file.reset();
      return s.fail(DrawingError::Code::cannotWrite,
                    "cannot create " + path + ": " + std::strerror(error));
    }
    // The zeros are not compared with anything: the first frame is written whole, and encode()
    // then fills the canvas.
    s.canvas.assign(width * height, 0);
  } catch (const std::bad_alloc&) {
    if (s.file) s.file->close();
    s.file.reset();
    return s.fail(DrawingError::Code::outOfMemory, "out of memory");
  }
  s.started = std::chrono::steady_clock::now();
  s.queue.start();
  DrawingExitFinisher::add(this, [this] { finish(); });
  return true;
}

bool DrawingGifRecorder::add(const DrawingPixelReadView& frame) {
  const std::chrono::duration<double> since = std::chrono::steady_clock::now() - state_->started;
  return add(frame, since.count());
}

bool DrawingGifRecorder::add(const DrawingPixelReadView& frame, double seconds) {
  State& s = *state_;
  if (!recording()) return false;
  // A wrong size fails the whole recording, not just this frame: finish() will return false even
  // if the frames before it were fine.
  if (frame.width != s.width || frame.height != s.height || frame.pixels == nullptr) {
    return s.fail(DrawingError::Code::sizeMismatch,
                  "a frame of " + std::to_string(frame.width) + " x " +
                      std::to_string(frame.height) + " pixels in a recording of " +
                      std::to_string(s.width) + " x " + std::to_string(s.height));
  }
  State::Frame copy;
  try {
    // The frame is copied into tightly packed rows, so the caller may reuse its buffer at once and
    // the worker can compare whole vectors.
    copy.pixels.resize(s.width * s.height);
    for (size_t y = 0; y < s.height; ++y) {
      std::copy_n(frame.row(y), s.width, copy.pixels.data() + y * s.width);
    }
  } catch (const std::bad_alloc&) {
    return s.fail(DrawingError::Code::outOfMemory, "out of memory");
  }
  copy.seconds = seconds;
  return s.queue.add([&s, copy = std::move(copy)]() mutable { return s.take(std::move(copy)); });
}

bool DrawingGifRecorder::finish() {
  State& s = *state_;
  if (recording()) {
    DrawingExitFinisher::remove(this);
    // The order matters: the queue must finish before close() touches the held frame and giflib's
    // state, which belong to the worker until then. A later call skips this block and returns the
    // stored result.
    s.queue.finish();
    s.close();
  }
  std::lock_guard<std::mutex> lock(s.mutex);
  return !s.failed;
}

std::string DrawingGifRecorder::error() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->failure ? state_->failure->reason() : std::string();
}

std::optional<DrawingError> DrawingGifRecorder::failure() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->failure;
}

bool DrawingGifRecorder::State::fail(DrawingError::Code code, const std::string& reason) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    // The first failure is the one kept, so a follow-up such as close() finding the file
    // unwritable does not hide the cause.
    if (!failed) failure.emplace(code, path.empty() ? "DrawingGifRecorder" : path, 0, reason);
    failed = true;
  }
  queue.stop();
  return false;
}

// A frame is written one step late, when its successor's time gives its delay. With pictures A at
// 0.00 s, A again at 0.10 s and B at 0.25 s, the second A is dropped and the first is written with
// 25 cs.
bool DrawingGifRecorder::State::take(Frame next) {
  try {
    if (!havePending) {
      pending = std::move(next);
      havePending = true;
      return true;
    }
    // This compares whole words, top byte included, while encode() looks at the colours alone; a
    // frame that differs only in the top byte goes on and is written there as a single pixel.
    if (next.pixels == pending.pixels) return true;
    // Rounding the times and not their difference keeps errors from adding up: frames 1/30 s apart
    // fall at 0, 3, 7 and 10 cs, so the delays are 3, 4 and 3.
    const long delay = centiseconds(next.seconds) - centiseconds(pending.seconds);
    if (delay < kShortestDelay) {
      // The held time stays and only the picture changes. Held at 1.00 s, replaced at 1.01 s and
      // followed at 1.05 s, the new picture shows for 5 cs. A time that runs backwards ends up
      // here too.
      pending.pixels = std::move(next.pixels);
      return true;
    }
    // A GIF delay is a 16-bit field, so a picture held longer than 65535 cs, about 11 minutes, is
    // cut to that.
    if (!encode(pending, static_cast<int>(std::min<long>(delay, 65535)))) {
      // Keeps close() from encoding the held frame again into a file that already failed.
      written = false;
      return fail(DrawingError::Code::cannotWrite, "could not write " + path);
    }
    pending = std::move(next);
    return true;
  } catch (const std::bad_alloc&) {
    written = false;
    return fail(DrawingError::Code::outOfMemory, "out of memory");
  }
}

void DrawingGifRecorder::State::close() {
  try {
    if (written && havePending && !encode(pending, lastDelay)) {
      written = false;
      fail(DrawingError::Code::cannotWrite, "could not write " + path);
    }
  } catch (const std::bad_alloc&) {
    written = false;
    fail(DrawingError::Code::outOfMemory, "out of memory");
  }
  havePending = false;
  pending = Frame{};
  int error = 0;
  // Without a written frame there is no gif to close. Otherwise this writes the trailer through
  // writeToFile(), so the sink must stay open until after it.
  const bool closed = gif == nullptr || EGifCloseFile(gif, &error) == GIF_OK;
  gif = nullptr;
  const bool fileClosed = file->close();
  file.reset();
  if (!closed || !fileClosed) fail(DrawingError::Code::cannotWrite, "could not write " + path);
  if (!anyEncoded && written)
    fail(DrawingError::Code::cannotWrite, "no frame was recorded into " + path);
}

bool DrawingGifRecorder::State::writeHeader(const std::vector<uint32_t>* globalPalette) {
  int error = 0;
  gif = EGifOpen(file.get(), writeToFile, &error);
  if (gif == nullptr) return false;
  // The version goes out with the screen descriptor, so it has to be set first; the extensions
  // used here need GIF89a.
  EGifSetGifVersion(gif, true);
  ColorMapObject* map = globalPalette != nullptr ? colourMap(*globalPalette) : nullptr;
  // A null map would be taken as a file without a global palette, so a failed allocation must not
  // pass for one.
  if (globalPalette != nullptr && map == nullptr) throw std::bad_alloc();
  const bool described = EGifPutScreenDesc(gif, static_cast<int>(width), static_cast<int>(height),
                                           8, 0, map) == GIF_OK;
  GifFreeMapObject(map);
  if (!described) return false;
  // The looping extension every player honours.
  const GifByteType loops[] = {1, static_cast<GifByteType>(options.loops & 0xFF),
                               static_cast<GifByteType>(options.loops >> 8 & 0xFF)};
  // The loop count goes low byte first: 300 is 0x012C, sent as 0x2C, 0x01. The 11 is the length of
  // the name.
  return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
         EGifPutExtensionBlock(gif, sizeof(loops), loops) == GIF_OK &&
         EGifPutExtensionTrailer(gif) == GIF_OK;
}

// Finds the changed rectangle, maps it to a palette, and writes its delay, description and rows.
// The canvas moves on only after all of that succeeded.
bool DrawingGifRecorder::State::encode(const Frame& frame, int delay) {
  // The rectangle that changed since what the file shows (all of it at first).
  size_t left = 0, top = 0, right = width, bottom = height;
  // The bounds start inside out so that min and max can close in on the changes; right still 0
  // afterwards means there were none. Changes at (3, 2) and (7, 5) give left 3, top 2, right 8,
  // bottom 6.
  if (anyEncoded) {
    left = width;
    top = height;
    right = bottom = 0;
    for (size_t y = 0; y < height; ++y) {
      const uint32_t* now = frame.pixels.data() + y * width;
      const uint32_t* shown = canvas.data() + y * width;
      size_t x = 0;
      while (x < width && ((now[x] ^ shown[x]) & 0xFFFFFF) == 0) ++x;
      if (x == width) continue;
      size_t last = width;
      while (((now[last - 1] ^ shown[last - 1]) & 0xFFFFFF) == 0) --last;
      left = std::min(left, x);
      right = std::max(right, last);
      top = std::min(top, y);
      bottom = y + 1;
    }
    // An image is still needed to carry the delay, and GIF has no empty one.
    if (right == 0) {  // nothing changed (after a replaced frame): one pixel, as it is
      left = top = 0;
      right = bottom = 1;
    }
  }
  const DrawingPaletteQuantiser::Region region{frame.pixels.data() + top * width + left,
                                               right - left, bottom - top, width};
  std::vector<uint32_t> ownPalette;
  if (options.palette == Palette::shared) {
    // Chosen once, from the first frame, when the region is the whole picture; later frames are
    // mapped to these colours even if they bring new ones.
    if (shared.empty()) shared = quantiser.choosePalette(region, options.colours);
  } else {
    ownPalette = quantiser.choosePalette(region, options.colours);
  }
  const std::vector<uint32_t>& palette = options.palette == Palette::shared ? shared : ownPalette;
  quantiser.map(region, palette, options.dither, indices);
  // The file starts with the first frame: a shared palette is the file's global one.
  if (gif == nullptr && !writeHeader(options.palette == Palette::shared ? &shared : nullptr)) {
    return false;
  }

  GraphicsControlBlock control{};
  // Leaving the old picture in place is what lets the next image hold just the changed rectangle.
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = delay;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const size_t length = EGifGCBToExtension(&control, extension);
  // A null map makes the image use the file's global palette.
  ColorMapObject* map = options.palette == Palette::shared ? nullptr : colourMap(palette);
  if (options.palette != Palette::shared && map == nullptr) throw std::bad_alloc();
  // The control extension applies to the image that follows it, so it must come before the
  // description.
  bool ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) ==
                GIF_OK &&
            EGifPutImageDesc(gif, static_cast<int>(left), static_cast<int>(top),
                             static_cast<int>(region.width), static_cast<int>(region.height), false,
                             map) == GIF_OK;
  GifFreeMapObject(map);
  for (size_t y = 0; ok && y < region.height; ++y) {
    ok = EGifPutLine(gif, indices.data() + y * region.width, static_cast<int>(region.width)) ==
         GIF_OK;
  }
  if (!ok) return false;
  // The canvas keeps the source colours, not the palette's: otherwise areas that the palette only
  // approximates would differ from the next frame and be written again.
  for (size_t y = top; y < bottom; ++y) {
    std::copy_n(frame.pixels.data() + y * width + left, right - left,
                canvas.data() + y * width + left);
  }
  anyEncoded = true;
  lastDelay = delay;
  return true;
}
