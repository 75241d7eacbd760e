#pragma once

// The image files, shared by DrawingWindow and DrawingFrame: writing a frame as PPM, BMP or PNG,
// and reading PPM, PNG, BMP, JPEG or TGA into packed 0xAARRGGBB pixels, told apart by content.
// Each format is a unit of its own (DrawingPpmFile, DrawingPngFile, DrawingBmpFile,
// DrawingJpegFile, DrawingTgaFile); this one reads files, hands them to the right one, and
// turns running out of memory into the reader's error. Writers take a view of the frame and
// never print or throw; readers throw DrawingImageError.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class DrawingImageFile {
 public:
  // A frame as the writers see it: width × height pixels, row by row from the top. `count` is
  // the number of pixels actually there; a view whose count disagrees is not written.
  struct View {
    size_t width;
    size_t height;
    const uint32_t* pixels;
    size_t count;
    // The view of anything with width, height and a pixelBuffer: a window, a frame.
    template <typename Frame>
    static View of(const Frame& frame) {
      return {frame.width, frame.height, frame.pixelBuffer.data(), frame.pixelBuffer.size()};
    }
  };
  // What a reader gives: width × height opaque (or, where the file has alpha, alpha-carrying)
  // 0xAARRGGBB pixels.
  struct Pixels {
    size_t width = 0;
    size_t height = 0;
    std::vector<uint32_t> pixels;
  };

  // Each writes `filename`, creating or replacing it; true when the whole file was written and
  // closed. PPM and PNG drop alpha; BMP keeps it. A frame without pixels (a width or height of 0)
  // is written by none of them: false, and no file, as the readers refuse such an image.
  static bool savePPM(const View& frame, const std::string& filename);
  static bool saveBMP(const View& frame, const std::string& filename);
  static bool savePNG(const View& frame, const std::string& filename);
  // Picks the format by the file's extension, in any case: .ppm, .bmp, .png, or .pfm (floating
  // point, the pixels' linear light through the exact inverse sRGB curve). Any other extension
  // writes nothing and returns false.
  static bool save(const View& frame, const std::string& filename);
  // The text after the file name's last dot, in lower case; empty when it has none.
  static std::string extensionOf(const std::string& filename);

  // Readers. At most 2,147,483,647 pixels, like a window; the file must hold the raster its
  // header announces before anything of that size is allocated.
  static Pixels readPPM(const std::string& filename);
  static Pixels readPNG(const std::string& filename);
  static Pixels readBMP(const std::string& filename);
  // Any of the five, told apart by the file's content.
  static Pixels read(const std::string& filename);
  // The same readers over bytes in memory; `name` stands for the file in error messages.
  static Pixels decode(const std::string& bytes, const std::string& name);

  static constexpr size_t kMaxPixels = 2147483647;

  // The pixel count of a width × height frame, as every frame type's constructor checks it:
  // negative dimensions, or more than kMaxPixels, throw std::length_error ("<owner>: frame of
  // W x H pixels is not allowed"). Formed in 64 bits, so that neither a product of two negatives
  // nor an overflowing product can pass for a small, valid size.
  static size_t framePixelCount(const std::string& owner, int width, int height);

  // For the format units: whether a view can be written as it stands (it has pixels, as many as
  // its size says, and rows SDL can take), and the size check every reader makes before it
  // allocates (no pixels, or more than kMaxPixels, throws DrawingImageError).
  static bool savable(const View& frame);
  // The whole of a file, read as the readers read it: a directory is refused, and a stream (not
  // a regular file) past 256 MiB too, with DrawingImageError.
  static std::string readFile(const std::string& filename);
  static void checkSize(const std::string& name, unsigned long long width,
                        unsigned long long height);
};
