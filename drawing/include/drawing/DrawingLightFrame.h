#pragma once

// A frame that accumulates light: for each pixel, the weighted sum of the linear RGB samples
// added to it, the sum of their weights and their count, in double precision (so that a mean
// stays exact to float precision over billions of samples). A progressive renderer adds a sample
// a pixel a pass and shows the running mean, with no re-quantising to 8 bits between passes.
// Resolving turns each pixel's mean into an opaque 0xFFRRGGBB pixel: times the exposure, through
// a tone curve, and through a display curve (the exact sRGB curve unless another is chosen).
// Saved and read as PFM and Radiance HDR (so environment maps can be read too), and whole, every
// sum and count exactly, as a film (a NumPy .npy file) that can be read back, added to another
// frame's and resumed, in this process or any other. Different pixels
// may be written from different threads at once (each pixel's sums are its own, so a pixel's
// samples added in the same order give the same sums whatever the thread count); the library
// itself starts none.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "DrawingFrame.h"
#include "DrawingPixelView.h"

class DrawingLightFrame {
 public:
  enum class ToneCurve {
    clamp,     // values above 1 shown as 1
    reinhard,  // v / (1 + v): never reaches 1, keeps detail in highlights
    filmic,    // the ACES filmic fit v(2.51v + 0.03) / (v(2.43v + 0.59) + 0.14), clamped to 1
  };
  enum class DisplayCurve {
    srgb,    // the exact sRGB transfer curve
    gamma,   // v^(1 / gamma) (gamma 2 is std::sqrt), as many renderers write their pictures
    linear,  // the values themselves
    custom,  // Resolve::custom, the caller's own function of a double
  };
  // How a displayed value becomes its code, once scaled: to the nearest (halves up: + 0.5, then
  // truncated) or down (truncated).
  enum class Rounding { nearest, down };
  // The mapping from a pixel's mean to its 8-bit codes: mean × exposure, the tone curve, the
  // display curve, then clamped to [low, high], times scale, rounded, and at most 255. The
  // defaults are the exact sRGB curve and round(255 × v). Every choice but those defaults is
  // worked out in double precision, as a tracer's own output loop does: a loop that writes
  // int(pow(clamp(c), 1 / 2.2) × 255 + 0.5) is display gamma, gamma 2.2; one that writes
  // int(256 × clamp(sqrt(c), 0, 0.999)) is gamma 2, high 0.999, scale 256, Rounding::down.
  struct Resolve {
    float exposure = 1.0f;  // the mean is multiplied by this before the tone curve
    ToneCurve curve = ToneCurve::clamp;
    DisplayCurve display = DisplayCurve::srgb;
    // For DisplayCurve::gamma, in double precision (as tracers write 1 / 2.2).
    double gamma = 2.2;
    double scale = 255;  // the code of a displayed 1
    Rounding rounding = Rounding::nearest;
    double low = 0;  // displayed values are clamped to [low, high] before scaling
    double high = 1;
    // For DisplayCurve::custom: called once a channel with the tone-mapped value (0 or more).
    std::function<double(double)> custom = nullptr;
    // Resolving throws DrawingUsageError (badArgument) for a gamma or scale that is not a finite
    // number above 0, a range that is not finite with low ≤ high, or a custom curve without a
    // function.
  };

  // A pixel's weighted red, green and blue sums and the sum of the weights, as the frame keeps
  // them.
  struct Sum {
    double red = 0, green = 0, blue = 0, weight = 0;
  };

  DrawingLightFrame() = default;
  // All pixels without samples (black). Negative dimensions, or a pixel count above 2147483647,
  // throw DrawingUsageError (tooLarge).
  DrawingLightFrame(int width, int height);

  // The size, fixed at construction.
  size_t width() const { return width_; }
  size_t height() const { return height_; }

  // Adds one sample of linear light to pixel (x, y). Outside the frame, as for the window's
  // pixels: "x,y not on visible screen area" on its own line, and nothing changes.
  void addSample(size_t x, size_t y, const glm::vec3& light);
  // The same with a weight (a reconstruction filter's, or 1/4 for each of four sub-pixel
  // samples averaged): the mean is the weighted sum over the sum of the weights. Clamp a sample
  // first to average clamped values: addSample(x, y, glm::clamp(v, 0.0f, 1.0f), 0.25f).
  void addSample(size_t x, size_t y, const glm::vec3& light, float weight);
  // Double-precision light and weight, for tracers that compute in double: each sum grows by
  // light × weight, so a tracer's own sums made in the same order are these, bit for bit.
  void addSample(size_t x, size_t y, const glm::dvec3& light, double weight = 1.0);
  // Adds sums made elsewhere (by another process, or another frame's) to the pixel's own: its
  // weighted sums and weight grow by `sum`'s, one rounding each, and its count by `samples`
  // (staying at most 4294967295). A sum of +0 (a pixel without samples) leaves the other as it
  // is, -0 included, so a pixel without samples takes another's bit for bit, and adding one
  // changes nothing. Outside the frame, as above.
  void addSum(size_t x, size_t y, const Sum& sum, uint32_t samples);
  // Adds every pixel's sums and count of `other`, a frame of the same size, to this one's (as
  // addSum does for each: a frame from the films of distinct passes holds all the passes, and
  // one from the films of distinct tiles the sums of one run, bit for bit). Another size throws
  // DrawingUsageError (sizeMismatch) naming both sizes.
  void add(const DrawingLightFrame& other);
  // The same for a smaller frame (a tile traced apart) whose pixel (0, 0) is this one's (x, y),
  // cut at this frame's edges.
  void add(const DrawingLightFrame& other, size_t x, size_t y);
  // Makes `light` the pixel's only sample (as the readers do); outside the frame, as above.
  void setPixel(size_t x, size_t y, const glm::vec3& light);
  // The mean of the pixel's samples: black while the sum of its weights is not above 0, or out
  // of range.
  glm::vec3 mean(size_t x, size_t y) const;
  // The same in double precision: each weighted sum over the sum of the weights.
  glm::dvec3 preciseMean(size_t x, size_t y) const;
  // The pixel's sums as the frame keeps them (all 0 out of range).
  Sum sum(size_t x, size_t y) const;
  // How many samples the pixel holds (0 out of range), whatever their weights, up to 4294967295.
  uint32_t samples(size_t x, size_t y) const;
  // Removes every sample, as when the camera moves.
  void clear();

  // The resolved picture as a new frame of the same size (without options: exposure 1, clamp).
  DrawingFrame resolve(const Resolve& options) const;
  DrawingFrame resolve() const { return resolve(Resolve()); }
  // Into a view of the same size (a window's or a frame's pixels, passed as they are); a view of
  // another size throws DrawingUsageError (sizeMismatch) naming both sizes.
  void resolveInto(const DrawingPixelView& target, const Resolve& options) const;
  void resolveInto(const DrawingPixelView& target) const { resolveInto(target, Resolve()); }
  // Only the rectangle from (x, y), width × height pixels and cut at the frame's edges, into the
  // same rectangle of a view of the frame's size; the rest of the view is left as it is. A
  // progressive or tiled renderer shows each finished row or tile at the cost of that rectangle.
  void resolveInto(const DrawingPixelView& target, size_t x, size_t y, size_t width, size_t height,
                   const Resolve& options) const;
  void resolveInto(const DrawingPixelView& target, size_t x, size_t y, size_t width,
                   size_t height) const {
    resolveInto(target, x, y, width, height, Resolve());
  }

  // The means as linear light (a pixel without samples is black). Create or replace the file;
  // true when the whole file was written and closed; a frame of 0 pixels writes nothing (false).
  bool savePFM(const std::string& filename) const;
  bool saveHDR(const std::string& filename) const;
  // By the file's extension, in any case: .pfm and .hdr keep the light; .png, .ppm, .bmp, .jpg
  // and .jpeg get the picture resolved with `options`. Any other extension, or options that
  // state no mapping (as resolve refuses them), write nothing and return false.
  bool save(const std::string& filename, const Resolve& options) const;
  bool save(const std::string& filename) const { return save(filename, Resolve()); }

  // The frame's whole state as a film: a NumPy .npy file (format 1.0) of height × width
  // records, row by row from the top, each the pixel's red, green, blue and weight sums
  // (little-endian doubles, '<f8') and its sample count (little-endian uint32, '<u4'), fields
  // named red, green, blue, weight and samples. numpy.load reads it as it is. Reading a film back
  // gives the frame bit for bit, so a render can be resumed, or films of other processes added.
  // Create or replace the file; true when the whole file was written and closed; a frame of 0
  // pixels writes nothing (false).
  bool saveFilm(const std::string& filename) const;
  // The same film's bytes (empty for a frame of 0 pixels), to send elsewhere.
  std::string encodeFilm() const;
  // Reads a film (one that numpy.save wrote with those fields is one too). Throws
  // DrawingImageError naming the file and the reason: cannotRead, unknownFormat (not a .npy
  // file), unsupported (a .npy file of other fields, or in Fortran order), malformed (a damaged
  // header, no pixels, or pixel bytes that are not the header's count), tooLarge (more than
  // 2147483647 pixels, checked before anything is allocated), outOfMemory.
  static DrawingLightFrame readFilm(const std::string& filename);
  static DrawingLightFrame decodeFilm(const std::string& bytes, const std::string& name);

  // Reads a PFM or Radiance HDR file, told apart by its content, one sample a pixel. Throws
  // DrawingImageError naming the file and the reason, as the image readers do.
  static DrawingLightFrame read(const std::string& filename);
  // The same over bytes in memory; `name` stands for the file in error messages.
  static DrawingLightFrame decode(const std::string& bytes, const std::string& name);

  // The steps of resolving, one value at a time. toneMap gives 0 for negative values and NaN,
  // and 1 for +infinity. encodeSrgb is exactly round(255 × sRGB(v)) for v clamped to 0–1, with
  // the standard curve (12.92 v up to 0.0031308, then 1.055 v^(1/2.4) − 0.055). The gamma and
  // linear display curves give round(255 × v^(1 / gamma)) and round(255 × v), computed in double
  // precision from the double-precision mean.
  static float toneMap(float value, ToneCurve curve);
  static uint8_t encodeSrgb(float linear);

 private:
  // Throws DrawingUsageError unless `target` is the frame's size.
  void checkTarget(const DrawingPixelView& target) const;

  size_t width_ = 0;
  size_t height_ = 0;
  std::vector<Sum> sums;
  std::vector<uint32_t> counts;

  // Room for `pixels` pixels without samples.
  void allocate(size_t pixels);
  // `count` pixels from `first` into `pixels`.
  void resolvePixels(size_t first, size_t count, uint32_t* pixels, const Resolve& options) const;
  std::vector<DrawingLinearRgb> means() const;
  static DrawingLightFrame fromPixels(DrawingLightPixels&& light, const std::string& name);
  // Pixel i of `other` added to pixel `into`, by addSum's rule.
  void addPixel(size_t into, const DrawingLightFrame& other, size_t i);
  DrawingLightView meansView(const std::vector<DrawingLinearRgb>& means) const {
    return {width_, height_, width_, means.data()};
  }
};
