// The GIF recorder: its worker thread, palettes and frame differences, written through giflib.

#include "DrawingGifRecorder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "DrawingByteSink.h"
#include "DrawingExitFinisher.h"

namespace {

constexpr size_t kMostWaiting = 3;
// Players show delays under 2 cs as 10 cs.
constexpr int kShortestDelay = 2;

int writeToFile(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* file = static_cast<DrawingByteSink*>(gif->UserData);
  return file->write(bytes, static_cast<size_t>(length)) ? length : 0;
}

long centiseconds(double seconds) {
  return std::lround(seconds * 100.0);
}

// A colour map of the palette, padded with black to a power of two of at least 2 entries.
ColorMapObject* colourMap(const std::vector<uint32_t>& palette) {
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

DrawingGifRecorder::DrawingGifRecorder() = default;

DrawingGifRecorder::~DrawingGifRecorder() {
  finish();
}

bool DrawingGifRecorder::start(const std::string& path, size_t width, size_t height) {
  return start(path, width, height, Options{});
}

bool DrawingGifRecorder::start(const std::string& path, size_t width, size_t height,
                               const Options& options) {
  if (recording()) finish();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    failed_ = false;
    failure_.reset();
    stopping_ = false;
    queue_.clear();
  }
  path_ = path;
  width_ = width;
  height_ = height;
  options_ = options;
  shared_.clear();
  anyEncoded_ = false;
  lastDelay_ = 10;
  if (width == 0 || height == 0 || width > 65535 || height > 65535) {
    return fail(DrawingError::Code::badArgument,
                "a GIF frame is 1 to 65535 pixels wide and high, not " + std::to_string(width) +
                    " x " + std::to_string(height));
  }
  if (options.colours < 2 || options.colours > 256) {
    return fail(DrawingError::Code::badArgument,
                "a GIF palette has 2 to 256 colours, not " + std::to_string(options.colours));
  }
  try {
    file_ = std::make_unique<DrawingByteSink>(DrawingByteSink::toFile(path));
    if (!file_->ok()) {
      const int error = file_->openError();
      file_.reset();
      return fail(DrawingError::Code::cannotWrite,
                  "cannot create " + path + ": " + std::strerror(error));
    }
    canvas_.assign(width * height, 0);
  } catch (const std::bad_alloc&) {
    if (file_) file_->close();
    file_.reset();
    return fail(DrawingError::Code::outOfMemory, "out of memory");
  }
  started_ = std::chrono::steady_clock::now();
  worker_ = std::thread([this] { work(); });
  DrawingExitFinisher::add(this, [this] { finish(); });
  return true;
}

bool DrawingGifRecorder::add(const DrawingPixelReadView& frame) {
  const std::chrono::duration<double> since = std::chrono::steady_clock::now() - started_;
  return add(frame, since.count());
}

bool DrawingGifRecorder::add(const DrawingPixelReadView& frame, double seconds) {
  if (!recording()) return false;
  if (frame.width != width_ || frame.height != height_ || frame.pixels == nullptr) {
    return fail(DrawingError::Code::sizeMismatch,
                "a frame of " + std::to_string(frame.width) + " x " + std::to_string(frame.height) +
                    " pixels in a recording of " + std::to_string(width_) + " x " +
                    std::to_string(height_));
  }
  Frame copy;
  try {
    copy.pixels.resize(width_ * height_);
    for (size_t y = 0; y < height_; ++y) {
      std::copy_n(frame.row(y), width_, copy.pixels.data() + y * width_);
    }
  } catch (const std::bad_alloc&) {
    return fail(DrawingError::Code::outOfMemory, "out of memory");
  }
  copy.seconds = seconds;
  std::unique_lock<std::mutex> lock(mutex_);
  roomLeft_.wait(lock, [this] { return queue_.size() < kMostWaiting || failed_; });
  if (failed_) return false;
  queue_.push_back(std::move(copy));
  work_.notify_one();
  return true;
}

bool DrawingGifRecorder::finish() {
  if (!worker_.joinable()) {
    std::lock_guard<std::mutex> lock(mutex_);
    return !failed_;
  }
  DrawingExitFinisher::remove(this);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_one();
  worker_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  return !failed_;
}

std::string DrawingGifRecorder::error() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failure_ ? failure_->reason() : std::string();
}

std::optional<DrawingError> DrawingGifRecorder::failure() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failure_;
}

bool DrawingGifRecorder::fail(DrawingError::Code code, const std::string& reason) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!failed_) {
    failure_.emplace(code, path_.empty() ? "DrawingGifRecorder" : path_, 0, reason);
  }
  failed_ = true;
  queue_.clear();
  roomLeft_.notify_all();
  return false;
}

void DrawingGifRecorder::work() {
  Frame pending;
  bool havePending = false;
  bool ok = true;
  try {
    while (ok) {
      Frame next;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        work_.wait(lock, [this] { return !queue_.empty() || stopping_ || failed_; });
        if (queue_.empty() || failed_) break;
        next = std::move(queue_.front());
        queue_.pop_front();
      }
      roomLeft_.notify_one();
      if (!havePending) {
        pending = std::move(next);
        havePending = true;
        continue;
      }
      // An unchanged frame lengthens the one shown; one too soon after it replaces it.
      if (next.pixels == pending.pixels) continue;
      const long delay = centiseconds(next.seconds) - centiseconds(pending.seconds);
      if (delay < kShortestDelay) {
        pending.pixels = std::move(next.pixels);
        continue;
      }
      if (!encode(pending, static_cast<int>(std::min<long>(delay, 65535)))) {
        ok = false;
        break;
      }
      pending = std::move(next);
    }
    if (ok && havePending) ok = encode(pending, lastDelay_);
  } catch (const std::bad_alloc&) {
    ok = fail(DrawingError::Code::outOfMemory, "out of memory");
  }
  if (!ok) fail(DrawingError::Code::cannotWrite, "could not write " + path_);
  int error = 0;
  const bool closed = gif_ == nullptr || EGifCloseFile(gif_, &error) == GIF_OK;
  gif_ = nullptr;
  const bool fileClosed = file_->close();
  file_.reset();
  if (!closed || !fileClosed) fail(DrawingError::Code::cannotWrite, "could not write " + path_);
  if (!anyEncoded_ && ok)
    fail(DrawingError::Code::cannotWrite, "no frame was recorded into " + path_);
}

bool DrawingGifRecorder::writeHeader(const std::vector<uint32_t>* globalPalette) {
  int error = 0;
  gif_ = EGifOpen(file_.get(), writeToFile, &error);
  if (gif_ == nullptr) return false;
  EGifSetGifVersion(gif_, true);
  ColorMapObject* map = globalPalette != nullptr ? colourMap(*globalPalette) : nullptr;
  if (globalPalette != nullptr && map == nullptr) throw std::bad_alloc();
  const bool described = EGifPutScreenDesc(gif_, static_cast<int>(width_),
                                           static_cast<int>(height_), 8, 0, map) == GIF_OK;
  GifFreeMapObject(map);
  if (!described) return false;
  // The looping extension every player honours.
  const GifByteType loops[3] = {1, static_cast<GifByteType>(options_.loops & 0xFF),
                                static_cast<GifByteType>(options_.loops >> 8 & 0xFF)};
  return EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_OK &&
         EGifPutExtensionBlock(gif_, 3, loops) == GIF_OK && EGifPutExtensionTrailer(gif_) == GIF_OK;
}

bool DrawingGifRecorder::encode(const Frame& frame, int delay) {
  // The rectangle that changed since what the file shows (all of it at first).
  size_t left = 0, top = 0, right = width_, bottom = height_;
  if (anyEncoded_) {
    left = width_;
    top = height_;
    right = bottom = 0;
    for (size_t y = 0; y < height_; ++y) {
      const uint32_t* now = frame.pixels.data() + y * width_;
      const uint32_t* shown = canvas_.data() + y * width_;
      size_t x = 0;
      while (x < width_ && ((now[x] ^ shown[x]) & 0xFFFFFF) == 0) ++x;
      if (x == width_) continue;
      size_t last = width_;
      while (((now[last - 1] ^ shown[last - 1]) & 0xFFFFFF) == 0) --last;
      left = std::min(left, x);
      right = std::max(right, last);
      top = std::min(top, y);
      bottom = y + 1;
    }
    if (right == 0) {  // nothing changed (after a replaced frame): one pixel, as it is
      left = top = 0;
      right = bottom = 1;
    }
  }
  const DrawingPaletteQuantiser::Region region{frame.pixels.data() + top * width_ + left,
                                               right - left, bottom - top, width_};
  std::vector<uint32_t> ownPalette;
  if (options_.palette == Palette::shared) {
    if (shared_.empty()) shared_ = quantiser_.choosePalette(region, options_.colours);
  } else {
    ownPalette = quantiser_.choosePalette(region, options_.colours);
  }
  const std::vector<uint32_t>& palette = options_.palette == Palette::shared ? shared_ : ownPalette;
  quantiser_.map(region, palette, options_.dither, indices_);
  // The file starts with the first frame: a shared palette is the file's global one.
  if (gif_ == nullptr && !writeHeader(options_.palette == Palette::shared ? &shared_ : nullptr)) {
    return false;
  }

  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = delay;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const size_t length = EGifGCBToExtension(&control, extension);
  ColorMapObject* map = options_.palette == Palette::shared ? nullptr : colourMap(palette);
  if (options_.palette != Palette::shared && map == nullptr) throw std::bad_alloc();
  bool ok = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) ==
                GIF_OK &&
            EGifPutImageDesc(gif_, static_cast<int>(left), static_cast<int>(top),
                             static_cast<int>(region.width), static_cast<int>(region.height), false,
                             map) == GIF_OK;
  GifFreeMapObject(map);
  for (size_t y = 0; ok && y < region.height; ++y) {
    ok = EGifPutLine(gif_, indices_.data() + y * region.width, static_cast<int>(region.width)) ==
         GIF_OK;
  }
  if (!ok) return false;
  for (size_t y = top; y < bottom; ++y) {
    std::copy_n(frame.pixels.data() + y * width_ + left, right - left,
                canvas_.data() + y * width_ + left);
  }
  anyEncoded_ = true;
  lastDelay_ = delay;
  return true;
}
