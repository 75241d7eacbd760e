// Accumulating linear light a pixel at a time, resolving it (by DrawingLightMapping) into 8-bit
// pixels, and saving and reading it as light files.

#include "DrawingLightFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "DrawingByteSink.h"
#include "DrawingFailureRecord.h"
#include "DrawingFileBytes.h"
#include "DrawingHugePages.h"
#include "DrawingImageError.h"
#include "DrawingImageFile.h"
#include "DrawingImageFormat.h"
#include "DrawingImageSize.h"
#include "DrawingLightFilm.h"
#include "DrawingLightMapping.h"
#include "DrawingOutOfRange.h"
#include "DrawingUsageError.h"

// Computes the pixel count from the signed sizes first, then allocates, and stores the sizes last.
DrawingLightFrame::DrawingLightFrame(int w, int h) {
  const size_t pixels = DrawingImageSize::framePixelCount("DrawingLightFrame", w, h);
  allocate(pixels);
  width_ = static_cast<size_t>(w);
  height_ = static_cast<size_t>(h);
}

// Gives both arrays one entry per pixel but leaves width_ and height_ to the caller. Those two
// must multiply to `pixels`, because the bounds checks elsewhere test them and not the array
// lengths.
void DrawingLightFrame::allocate(size_t pixels) {
  // A full-HD frame is 75 MB: huge pages make its first writing several times cheaper.
  DrawingHugePages::reserve(sums, pixels);
  DrawingHugePages::reserve(counts, pixels);
  // Resizing after the reserve lets the entries be written into storage that is already set aside.
  sums.resize(pixels);
  counts.resize(pixels);
}

void DrawingLightFrame::addSample(size_t x, size_t y, const glm::vec3& light) {
  addSample(x, y, light, 1.0f);
}

void DrawingLightFrame::addSample(size_t x, size_t y, const glm::vec3& light, float weight) {
  // Widened exactly: the same sums as the double form's.
  addSample(x, y, glm::dvec3(light), static_cast<double>(weight));
}

// Colour goes in multiplied by its weight, and the weight is summed beside it, so a later division
// gives the weighted mean. Red 2 at weight 1 and red 5 at weight 3 leave red 17 and weight 4, a
// mean of 4.25.
void DrawingLightFrame::addSample(size_t x, size_t y, const glm::dvec3& light, double weight) {
  // The coordinates are unsigned, so a negative one converted by the caller wraps to a huge value
  // and is caught by this same test.
  if (x >= width_ || y >= height_) {
    DrawingOutOfRange::report(x, y);
    return;
  }
  // Pixels lie row after row: in a frame 10 wide, x = 3 and y = 2 is entry 23.
  const size_t i = y * width_ + x;
  Sum& sum = sums[i];
  sum.red += light.r * weight;
  sum.green += light.g * weight;
  sum.blue += light.b * weight;
  sum.weight += weight;
  // The count stays at its largest value instead of wrapping to 0; the sums above still take the
  // sample.
  if (counts[i] != UINT32_MAX) ++counts[i];
}

namespace {

// a + b, except that +0 (a pixel never added to) leaves the other as it is, -0 included.
inline double plus(double a, double b) {
  // Ordinary addition makes -0 + +0 into +0, so two zeros are handled apart and the sign is kept
  // if either has it. Comparing with 0 matches both zeros, hence signbit; NaN fails the comparison
  // and goes on to the addition.
  if (a == 0 && b == 0) return std::signbit(a) || std::signbit(b) ? -0.0 : 0.0;
  return a + b;
}

inline uint32_t countPlus(uint32_t a, uint32_t b) {
  // Tests for overflow before adding. With a = 4294967290 there is room for 5 more, so b = 10
  // gives UINT32_MAX.
  return b > UINT32_MAX - a ? UINT32_MAX : a + b;
}

}  // namespace

// Merges light that is already weighted, as sum() and samples() return it, so nothing is
// multiplied by a weight here.
void DrawingLightFrame::addSum(size_t x, size_t y, const Sum& sum, uint32_t samples) {
  if (x >= width_ || y >= height_) {
    DrawingOutOfRange::report(x, y);
    return;
  }
  const size_t i = y * width_ + x;
  Sum& own = sums[i];
  own = {plus(own.red, sum.red), plus(own.green, sum.green), plus(own.blue, sum.blue),
         plus(own.weight, sum.weight)};
  counts[i] = countPlus(counts[i], samples);
}

// Neither index is checked, so callers must keep both in range. The new sum is worked out in full
// before it is assigned, so a pixel may be added to itself, which doubles it.
void DrawingLightFrame::addPixel(size_t into, const DrawingLightFrame& other, size_t i) {
  Sum& own = sums[into];
  const Sum& sum = other.sums[i];
  own = {plus(own.red, sum.red), plus(own.green, sum.green), plus(own.blue, sum.blue),
         plus(own.weight, sum.weight)};
  counts[into] = countPlus(counts[into], other.counts[i]);
}

// Merges a frame of exactly the same size. A mismatch is rejected before any pixel changes.
void DrawingLightFrame::add(const DrawingLightFrame& other) {
  if (other.width_ != width_ || other.height_ != height_) {
    DrawingUsageError::reject("DrawingLightFrame",
                              "adding a frame of " + std::to_string(other.width_) + " x " +
                                  std::to_string(other.height_) + " to one of " +
                                  std::to_string(width_) + " x " + std::to_string(height_),
                              DrawingError::Code::sizeMismatch);
  }
  for (size_t i = 0; i < sums.size(); ++i) addPixel(i, other, i);
}

// Adds the other frame with its top left corner at x, y and drops whatever hangs over the right or
// bottom edge. A corner outside this frame adds nothing and, unlike addSample, reports nothing.
void DrawingLightFrame::add(const DrawingLightFrame& other, size_t x, size_t y) {
  if (x >= width_ || y >= height_) return;
  // x is below width_ here, so the subtraction cannot wrap. A tile 64 wide at x = 1900 in a frame
  // 1920 wide adds 20 columns.
  const size_t w = std::min(other.width_, width_ - x);
  const size_t h = std::min(other.height_, height_ - y);
  for (size_t row = 0; row < h; ++row) {
    for (size_t column = 0; column < w; ++column) {
      // Each frame is indexed by its own width; using one width for both would shear the rows.
      addPixel((y + row) * width_ + x + column, other, row * other.width_ + column);
    }
  }
}

// Replaces what the pixel had gathered with a single sample of weight 1, so a later sample of
// weight 1 averages evenly with it.
void DrawingLightFrame::setPixel(size_t x, size_t y, const glm::vec3& light) {
  if (x >= width_ || y >= height_) {
    DrawingOutOfRange::report(x, y);
    return;
  }
  const size_t i = y * width_ + x;
  sums[i] = {light.r, light.g, light.b, 1.0};
  counts[i] = 1;
}

glm::vec3 DrawingLightFrame::mean(size_t x, size_t y) const {
  if (x >= width_ || y >= height_) return glm::vec3(0.0f);
  const Sum& sum = sums[y * width_ + x];
  // Written as a negation so that a NaN weight, as well as zero or a negative one, gives black
  // instead of a division.
  if (!(sum.weight > 0)) return glm::vec3(0.0f);
  return glm::vec3(static_cast<float>(sum.red / sum.weight),
                   static_cast<float>(sum.green / sum.weight),
                   static_cast<float>(sum.blue / sum.weight));
}

// Needs no bounds test of its own: sum() answers a coordinate outside the frame with a default
// Sum.
glm::dvec3 DrawingLightFrame::preciseMean(size_t x, size_t y) const {
  const Sum pixel = sum(x, y);
  if (!(pixel.weight > 0)) return glm::dvec3(0.0);
  return glm::dvec3(pixel.red / pixel.weight, pixel.green / pixel.weight,
                    pixel.blue / pixel.weight);
}

DrawingLightFrame::Sum DrawingLightFrame::sum(size_t x, size_t y) const {
  if (x >= width_ || y >= height_) return Sum();
  return sums[y * width_ + x];
}

uint32_t DrawingLightFrame::samples(size_t x, size_t y) const {
  if (x >= width_ || y >= height_) return 0;
  return counts[y * width_ + x];
}

// Empties every pixel but keeps the frame's size, so accumulation can start again without
// allocating.
void DrawingLightFrame::clear() {
  std::fill(sums.begin(), sums.end(), Sum());
  std::fill(counts.begin(), counts.end(), 0);
}

float DrawingLightFrame::toneMap(float value, ToneCurve curve) {
  return DrawingLightMapping::toneMap(value, curve);
}

uint8_t DrawingLightFrame::encodeSrgb(float linear) {
  return DrawingLightMapping::encodeSrgb(linear);
}

// `pixels` is where the first resolved pixel goes, not the start of the whole picture. The range
// is not checked against the frame.
void DrawingLightFrame::resolvePixels(size_t first, size_t count, uint32_t* pixels,
                                      const Resolve& options) const {
  DrawingLightMapping::resolve(sums.data() + first, count, pixels, options);
}

DrawingFrame DrawingLightFrame::resolve(const Resolve& options) const {
  DrawingFrame frame(static_cast<int>(width_), static_cast<int>(height_));
  resolvePixels(0, sums.size(), frame.pixelBuffer.data(), options);
  return frame;
}

// Besides the dimensions, the view must be empty exactly when the frame is, so a view with the
// right numbers but no pixels is refused.
void DrawingLightFrame::checkTarget(const DrawingPixelView& target) const {
  if (target.width != width_ || target.height != height_ || (sums.empty() != target.empty())) {
    DrawingUsageError::reject("DrawingLightFrame",
                              "resolving a frame of " + std::to_string(width_) + " x " +
                                  std::to_string(height_) + " into a view of " +
                                  std::to_string(target.width) + " x " +
                                  std::to_string(target.height),
                              DrawingError::Code::sizeMismatch);
  }
}

void DrawingLightFrame::resolveInto(const DrawingPixelView& target, const Resolve& options) const {
  checkTarget(target);
  // With no gap between the target's rows, one call covers the whole frame. Otherwise each row is
  // resolved alone and the elements between rows are left untouched.
  if (target.stride == width_) {
    resolvePixels(0, sums.size(), target.pixels, options);
    return;
  }
  for (size_t y = 0; y < height_; ++y) resolvePixels(y * width_, width_, target.row(y), options);
}

// Resolves one rectangle, clipped to the frame. The target is still a view of the whole frame, so
// x and y mean the same place in both, and pixels outside the rectangle keep their values.
void DrawingLightFrame::resolveInto(const DrawingPixelView& target, size_t x, size_t y,
                                    size_t partWidth, size_t partHeight,
                                    const Resolve& options) const {
  checkTarget(target);
  if (x >= width_ || y >= height_) return;
  const size_t w = std::min(partWidth, width_ - x);
  const size_t h = std::min(partHeight, height_ - y);
  if (w == 0) return;
  for (size_t row = y; row < y + h; ++row) {
    resolvePixels(row * width_ + x, w, target.row(row) + x, options);
  }
}

// The weighted means in row order, divided in double and narrowed last. A pixel without positive
// weight keeps the default DrawingLinearRgb.
std::vector<DrawingLinearRgb> DrawingLightFrame::means() const {
  std::vector<DrawingLinearRgb> light(sums.size());
  for (size_t i = 0; i < sums.size(); ++i) {
    const Sum& sum = sums[i];
    if (sum.weight > 0) {
      light[i] = {static_cast<float>(sum.red / sum.weight),
                  static_cast<float>(sum.green / sum.weight),
                  static_cast<float>(sum.blue / sum.weight)};
    }
  }
  return light;
}

namespace {

bool recordEmpty(const std::string& filename) {
  return DrawingFailureRecord::record(DrawingError::Code::badArgument, filename,
                                      "a light frame of 0 pixels writes nothing");
}

}  // namespace

bool DrawingLightFrame::savePFM(const std::string& filename) const {
  const DrawingFailureRecord::Scope scope;
  if (sums.empty()) return recordEmpty(filename);
  // The means are built inside the guarded call, since they need a second buffer the size of the
  // image and that allocation can throw.
  return DrawingByteSink::guard(
      filename, [&] { return DrawingImageFile::savePFM(meansView(means()), filename); });
}

bool DrawingLightFrame::saveHDR(const std::string& filename) const {
  const DrawingFailureRecord::Scope scope;
  if (sums.empty()) return recordEmpty(filename);
  return DrawingByteSink::guard(
      filename, [&] { return DrawingImageFile::saveHDR(meansView(means()), filename); });
}

// The extension picks the format. One that can hold light gets the unresolved means and ignores
// `options`; any other gets the picture resolved to 8 bits.
bool DrawingLightFrame::save(const std::string& filename, const Resolve& options) const {
  const DrawingFailureRecord::Scope scope;
  const std::string extension = DrawingImageFile::extensionOf(filename);
  const DrawingImageFormat* format = DrawingImageFormat::forExtension(extension);
  // Tested before emptiness, so an empty frame with an unwritable extension is recorded as
  // unsupported.
  if (format == nullptr || (format->saveLight == nullptr && format->save == nullptr)) {
    return DrawingFailureRecord::record(DrawingError::Code::unsupported, filename, [&] {
      return DrawingImageFormat::notWritten(extension, DrawingImageFormat::Holds::light);
    });
  }
  if (sums.empty()) return recordEmpty(filename);
  // A mapping that states nothing is this save's failure, not an exception out of it.
  if (format->saveLight == nullptr) {
    // Checking ahead of the guarded save keeps the mapping error's own code and reason in the
    // record.
    try {
      DrawingLightMapping::check(options);
    } catch (const DrawingUsageError& error) {
      return DrawingFailureRecord::record(error.code(), filename, error.reason());
    }
  }
  return DrawingByteSink::guard(filename, [&] {
    return format->saveLight != nullptr ? format->saveLight(meansView(means()), filename)
                                        : resolve(options).save(filename);
  });
}

// Each pixel read becomes one sample of weight 1, so mean() returns the value from the file and
// further samples average with it.
DrawingLightFrame DrawingLightFrame::fromPixels(DrawingLightPixels&& light,
                                                const std::string& name) {
  try {
    DrawingLightFrame frame;
    frame.allocate(light.pixels.size());
    for (size_t i = 0; i < frame.sums.size(); ++i) {
      const DrawingLinearRgb& pixel = light.pixels[i];
      frame.sums[i] = {pixel.red, pixel.green, pixel.blue, 1.0};
      frame.counts[i] = 1;
    }
    frame.width_ = light.width;
    frame.height_ = light.height;
    return frame;
  } catch (const std::bad_alloc&) {
    // Nothing is returned after this call, so it has to throw.
    DrawingImageError::reject(name, "not enough memory to read the image",
                              DrawingError::Code::outOfMemory);
  }
}

DrawingLightFrame DrawingLightFrame::decode(const std::string& bytes, const std::string& name) {
  return fromPixels(DrawingImageFile::decodeLight(bytes, name), name);
}

DrawingLightFrame DrawingLightFrame::read(const std::string& filename) {
  return fromPixels(DrawingImageFile::readLight(filename), filename);
}

// Writes the sums, weights and counts themselves, where the other savers write only means or
// resolved pixels, so accumulation can go on after readFilm.
bool DrawingLightFrame::saveFilm(const std::string& filename) const {
  const DrawingFailureRecord::Scope scope;
  if (sums.empty()) return recordEmpty(filename);
  return DrawingByteSink::guard(filename, [&] {
    DrawingByteSink sink = DrawingByteSink::toFile(filename);
    if (!sink.ok()) return false;
    DrawingLightFilm::encode(width_, height_, sums.data(), counts.data(),
                             [&](const char* data, size_t size) { return sink.write(data, size); });
    // encode returns nothing even when a write stops it early, so the sink's close() supplies the
    // result.
    return sink.close();
  });
}

// An empty frame gives an empty string, with no failure recorded as saveFilm would.
std::string DrawingLightFrame::encodeFilm() const {
  std::string bytes;
  if (sums.empty()) return bytes;
  // The extra 256 bytes make room for the header. This only spares regrowth: a longer header would
  // still be appended whole.
  bytes.reserve(sums.size() * DrawingLightFilm::kPixelBytes + 256);
  DrawingLightFilm::encode(width_, height_, sums.data(), counts.data(),
                           [&](const char* data, size_t size) {
                             bytes.append(data, size);
                             return true;
                           });
  return bytes;
}

DrawingLightFrame DrawingLightFrame::decodeFilm(const std::string& bytes, const std::string& name) {
  // Checking the header and length comes first, because the allocation and the decoding below both
  // rely on the layout's numbers.
  const DrawingLightFilm::Layout layout = DrawingLightFilm::layout(bytes, name);
  DrawingLightFrame frame;
  try {
    frame.allocate(layout.width * layout.height);
  } catch (const std::bad_alloc&) {
    DrawingImageError::reject(name, "not enough memory to read the film",
                              DrawingError::Code::outOfMemory);
  }
  // Writes straight into the arrays, so allocate must already have sized them to the layout's
  // pixel count.
  DrawingLightFilm::decode(bytes.data() + layout.pixelsAt, frame.sums.size(), frame.sums.data(),
                           frame.counts.data());
  frame.width_ = layout.width;
  frame.height_ = layout.height;
  return frame;
}

DrawingLightFrame DrawingLightFrame::readFilm(const std::string& filename) {
  std::string bytes;
  try {
    bytes = DrawingFileBytes::read(filename);
  } catch (const DrawingError& error) {
    // The file reader's own (the base error) becomes the film reader's documented kind.
    throw DrawingImageError(error.file(), error.reason(), error.code());
  } catch (const std::bad_alloc&) {
    DrawingImageError::reject(filename, "not enough memory to read the film",
                              DrawingError::Code::outOfMemory);
  }
  // Called outside the try, so the decoder's errors pass through unchanged.
  return decodeFilm(bytes, filename);
}
