// Saving frames, in every format: the files decode to the frame's pixels with decoders that are
// not ours (libpng, netpbm, pngcheck; ffmpeg's own JPEG decoder, within a stated error), the window
// and the frame write the same bytes, what is saved reads back, and a frame of no pixels is saved
// by none. The PNG encoder on random frames of many shapes and kinds, on its vectorised path, its
// portable one and two threads, and its chunks' checksum on each path against zlib's.

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "DrawingFrame.h"
#include "DrawingImageFile.h"
#include "DrawingPngBands.h"
#include "DrawingPngEncoder.h"
#include "DrawingWindow.h"
#include "ImageTestSupport.h"
#include "TempDir.h"
#include "TestFiles.h"

namespace {

TEST_F(ImageFiles, PngDecodesToTheFramesColoursWithIndependentReaders) {
  SKIP_WITHOUT_LINUX_TOOLS();
  for (const auto& [width, height] :
       {std::pair<size_t, size_t>{1, 1}, {97, 61}, {640, 3}, {2, 500}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    const DrawingFrame frame = randomFrame(width, height, static_cast<uint32_t>(width * height));
    const TempPath path = dir / "frame.png";
    ASSERT_TRUE(frame.savePNG(path));
    const ChildResult check = runChild({"pngcheck", "-q", path.string()});
    EXPECT_EQ(check.exitStatus, 0) << check.out << check.err;
    const ChildResult decoded = runChild({"pngtopnm", path.string()});
    ASSERT_EQ(decoded.exitStatus, 0) << decoded.err;
    const Image image = parsePpm(decoded.out);
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.pixels, withoutAlpha(frame.pixelBuffer));
  }
}

TEST_F(ImageFiles, TheWindowAndTheFrameWriteTheSameBytes) {
  DrawingWindow window(64, 48, false);
  const DrawingFrame frame = randomFrame(64, 48, 9);
  window.pixelBuffer = frame.pixelBuffer;
  for (const std::string format : {"ppm", "bmp", "png"}) {
    SCOPED_TRACE(format);
    const TempPath fromWindow = dir / ("window." + format), fromFrame = dir / ("frame." + format);
    const bool savedWindow = format == "ppm"   ? window.savePPM(fromWindow)
                             : format == "bmp" ? window.saveBMP(fromWindow)
                                               : window.savePNG(fromWindow);
    const bool savedFrame = format == "ppm"   ? frame.savePPM(fromFrame)
                            : format == "bmp" ? frame.saveBMP(fromFrame)
                                              : frame.savePNG(fromFrame);
    ASSERT_TRUE(savedWindow && savedFrame);
    EXPECT_EQ(readFile(fromWindow), readFile(fromFrame));
  }
}

// Every file the library writes reads back to its pixels (alpha where the format keeps it).
// Sizes around the readers' and writers' vector widths (4, 8, 16, 32 bytes or pixels), from the
// file and from memory.
TEST_F(ImageFiles, WhatIsSavedReadsBack) {
  for (const auto& [width, height] : {std::pair<size_t, size_t>{37, 23},
                                      {1, 1},
                                      {3, 3},
                                      {7, 1},
                                      {8, 1},
                                      {9, 1},
                                      {17, 5},
                                      {1, 33},
                                      {100, 1}}) {
    const DrawingFrame frame = randomFrame(width, height, static_cast<uint32_t>(width + height));
    for (const std::string format : {"ppm", "bmp", "png"}) {
      SCOPED_TRACE(format + " " + std::to_string(width) + " x " + std::to_string(height));
      const TempPath path = dir / ("frame." + format);
      ASSERT_TRUE(format == "ppm"   ? frame.savePPM(path)
                  : format == "bmp" ? frame.saveBMP(path)
                                    : frame.savePNG(path));
      const std::vector<uint32_t> expected =
          format == "bmp" ? frame.pixelBuffer : opaque(frame.pixelBuffer);
      const DrawingFrame read = DrawingFrame::read(path);
      ASSERT_EQ(read.width, width);
      ASSERT_EQ(read.height, height);
      EXPECT_EQ(read.pixelBuffer, expected);
      EXPECT_EQ(DrawingImageFile::decode(readFile(path), "memory").pixels, expected);
    }
  }
}

// A frame without pixels is saved by no format: false and no file, as every reader (the
// library's own too) refuses an image of no pixels.
TEST_F(ImageFiles, AFrameWithoutPixelsIsSavedByNoFormat) {
  for (const auto& [width, height] : {std::pair<int, int>{0, 0}, {0, 5}, {5, 0}}) {
    const DrawingFrame empty(width, height);
    for (const std::string format : {"ppm", "bmp", "png"}) {
      SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + " " + format);
      const TempPath path = dir / ("empty." + format);
      EXPECT_FALSE(format == "ppm"   ? empty.savePPM(path)
                   : format == "bmp" ? empty.saveBMP(path)
                                     : empty.savePNG(path));
      EXPECT_FALSE(fs::exists(path));
    }
  }
}

enum class Kind { Noise, Flat, Gradient, RepeatedRows, Mix, FlatThenNoise, Stripes, Jumps };

std::vector<uint32_t> makePixels(size_t width, size_t height, Kind kind, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint32_t> pixels(width * height);
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < width; ++x) {
      uint32_t& pixel = pixels[y * width + x];
      switch (kind) {
        case Kind::Noise:
          pixel = static_cast<uint32_t>(random());
          break;
        case Kind::Flat:
          pixel = 0x00A0B0C0;
          break;
        case Kind::Gradient:
          pixel = static_cast<uint32_t>((x * 3) % 256 << 16 | (y * 5) % 256 << 8 | 0x40);
          break;
        case Kind::RepeatedRows:
          pixel = y % 3 == 0 ? static_cast<uint32_t>(random()) : pixels[(y - 1) * width + x];
          break;
        case Kind::Mix:
          // Runs of random length of one colour, some of them noise, some zeros.
          if (x == 0 || random() % 9 == 0) {
            pixel = random() % 3 == 0 ? 0 : static_cast<uint32_t>(random());
          } else {
            pixel = random() % 4 == 0 ? static_cast<uint32_t>(random()) : pixels[y * width + x - 1];
          }
          break;
        case Kind::FlatThenNoise:
          // Runs longer than the longest match that end inside the row.
          pixel = x < width * 3 / 4 ? 0x00102030 : static_cast<uint32_t>(random());
          break;
        case Kind::Stripes: {
          // Slanted stripes of flat colours, 2 pixels a row to the left on the left, 1 to the
          // right on the right, with a pixel of a blend at each edge: each row's edges are those
          // of the row above, moved.
          const size_t along = x < width / 2 ? x + 2 * y : x + 1000 - y;
          const uint32_t colours[] = {0x00D04010, 0x0020A0E0, 0x00F0F0F0, 0x00303030, 0x0080C040};
          pixel =
              along % 64 == 0 ? 0x00907060 : colours[(along / 64 + (x < width / 2 ? 0 : 2)) % 5];
          break;
        }
        case Kind::Jumps: {
          // Stripes as those, 2 pixels a row to the left, but in a row of every 12 16 pixels to the
          // right of the row above, and in another 16 to the left: the farthest the encoder's
          // matches against the row above reach, in rows its table's sample never matches.
          const size_t moved = 2 * y + (y % 12 == 6 ? 14 : 0) - (y % 12 == 9 ? 18 : 0);
          const size_t along = x + 1064 - moved;
          const uint32_t colours[] = {0x00D04010, 0x0020A0E0, 0x00F0F0F0, 0x00303030, 0x0080C040};
          pixel = along % 64 == 0 ? 0x00907060 : colours[along / 64 % 5];
          break;
        }
      }
    }
  }
  return pixels;
}

// The image libpng decodes from the bytes, as 0x00RRGGBB; empty when it refuses them.
std::vector<uint32_t> decodeWithLibpng(const std::vector<unsigned char>& png, size_t& width,
                                       size_t& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return {};
  width = image.width;
  height = image.height;
  std::vector<uint32_t> pixels(rgb.size() / 3);
  for (size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
  }
  return pixels;
}

TEST(PngEncoder, RandomFramesDecodeExactlyWithLibpngAndPngcheck) {
  const std::vector<std::pair<size_t, size_t>> sizes = {
      {1, 1},   {2, 1},   {1, 2},   {3, 3},    {4, 1},   {7, 5},   {1, 300},
      {300, 1}, {257, 3}, {33, 97}, {1000, 2}, {86, 40}, {5, 1000}};
  const Kind kinds[] = {Kind::Noise,        Kind::Flat, Kind::Gradient,
                        Kind::RepeatedRows, Kind::Mix,  Kind::Stripes};
  TempDir dir;
  uint32_t seed = 1;
  for (const auto& [width, height] : sizes) {
    for (const Kind kind : kinds) {
      SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + ", kind " +
                   std::to_string(static_cast<int>(kind)));
      const std::vector<uint32_t> pixels = makePixels(width, height, kind, seed++);
      std::vector<uint32_t> expected(pixels);
      for (uint32_t& pixel : expected) pixel &= 0x00FFFFFF;  // alpha is dropped

      const auto fastest = DrawingPngEncoder::encode({width, height, width, pixels.data()});
      const auto portable = DrawingPngEncoder::encode({width, height, width, pixels.data()}, 1,
                                                      DrawingPngEncoder::Path::Portable);
      const auto threaded = DrawingPngEncoder::encode({width, height, width, pixels.data()}, 2);
      EXPECT_EQ(fastest, portable) << "the two paths give different bytes";
      for (const auto* png : {&fastest, &threaded}) {
        size_t decodedWidth = 0, decodedHeight = 0;
        EXPECT_EQ(decodeWithLibpng(*png, decodedWidth, decodedHeight), expected);
        EXPECT_EQ(decodedWidth, width);
        EXPECT_EQ(decodedHeight, height);
      }
      if (!kLinuxTools) continue;
      const auto path = dir / "frame.png";
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(threaded.data()),
                 static_cast<std::streamsize>(threaded.size()));
      const ChildResult check = runChild({"pngcheck", "-q", path.string()});
      EXPECT_EQ(check.exitStatus, 0) << check.out << check.err;
    }
  }
}

// Matches against the row above at both ends of their reach, at widths where such a distance is
// alone in the range of its distance code (1537 for rows of 496 pixels, 4096 for 1381), decode
// exactly with libpng, and give the same bytes on either path.
TEST(PngEncoder, MatchesAtTheEndsOfTheirReachDecodeExactly) {
  for (const size_t width : {496, 1381}) {
    SCOPED_TRACE(std::to_string(width) + " pixels wide");
    const size_t height = 120;
    const std::vector<uint32_t> pixels = makePixels(width, height, Kind::Jumps, 1);
    std::vector<uint32_t> expected(pixels);
    for (uint32_t& pixel : expected) pixel &= 0x00FFFFFF;
    const auto fastest = DrawingPngEncoder::encode({width, height, width, pixels.data()});
    const auto portable = DrawingPngEncoder::encode({width, height, width, pixels.data()}, 1,
                                                    DrawingPngEncoder::Path::Portable);
    EXPECT_EQ(fastest, portable) << "the two paths give different bytes";
    size_t decodedWidth = 0, decodedHeight = 0;
    EXPECT_EQ(decodeWithLibpng(fastest, decodedWidth, decodedHeight), expected);
  }
}

// Encodes the frame on either path, each of which must give `bytes` bytes of FNV-1a digest
// `digest`; returns the fastest path's file.
std::vector<unsigned char> encodeToKnownBytes(const std::vector<uint32_t>& pixels, size_t width,
                                              size_t height, unsigned threads, size_t bytes,
                                              uint64_t digest) {
  std::vector<unsigned char> first;
  for (const auto path : {DrawingPngEncoder::Path::Fastest, DrawingPngEncoder::Path::Portable}) {
    const auto png =
        DrawingPngEncoder::encode({width, height, width, pixels.data()}, threads, path);
    uint64_t sum = 14695981039346656037u;  // FNV-1a
    for (const unsigned char byte : png) sum = (sum ^ byte) * 1099511628211u;
    EXPECT_EQ(png.size(), bytes);
    EXPECT_EQ(sum, digest);
    if (first.empty()) first = png;
  }
  return first;
}

// Slanted stripes of flat colours `stripe` pixels wide, each row the one above moved `shift` pixels
// to the left (to the right where negative), with a pixel of a blend at each edge; with `patch`,
// pixels 300-363 of each row are thin lines every 8 pixels, moved as the stripes are, so that
// places 8 pixels apart both match there.
std::vector<uint32_t> shiftedStripes(size_t width, size_t height, int shift, bool patch,
                                     size_t stripe = 64) {
  std::vector<uint32_t> pixels(width * height);
  const uint32_t colours[] = {0x00D04010, 0x0020A0A0, 0x00F0F0F0, 0x00303030, 0x0080C040};
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < width; ++x) {
      const auto along = static_cast<size_t>(static_cast<long>(x) + shift * static_cast<long>(y) +
                                             static_cast<long>(stripe) * 1000);
      uint32_t pixel = along % stripe == 0 ? 0x00D040A0 : colours[along / stripe % 5];
      if (patch && x >= 300 && x < 364) pixel = along % 8 == 0 ? 0x00E0E020 : 0x00104060;
      pixels[y * width + x] = pixel;
    }
  }
  return pixels;
}

// Rows so wide that the row above is at deflate's farthest distance (32,768 bytes back, for a
// match 16 pixels to the right in rows of 10,906 pixels) or past it: bands of 32 pixels, each of
// its own colour, moved `shift` pixels to the right a row in the top half and to the left in the
// bottom half, decode exactly with libpng and give the same bytes on either path, of the known
// size (with matches against the row above up to 10,906 pixels, none past it).
TEST(PngEncoder, WideRowsMatchOnlyWithinDeflatesReach) {
  struct Case {
    size_t width, shift, bytes;
  };
  const Case cases[] = {{10906, 1, 27944},  {10906, 16, 22391}, {10907, 1, 97919},
                        {10907, 16, 97256}, {10922, 1, 98062},  {10922, 16, 97402}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " pixels wide, moved " + std::to_string(c.shift));
    const size_t height = 64;
    std::vector<uint32_t> bands(c.width + c.shift * height);
    uint32_t seed = 12345;
    for (size_t i = 0; i < bands.size(); i += 32) {
      seed = seed * 1103515245u + 12345u;
      std::fill(bands.begin() + static_cast<std::ptrdiff_t>(i),
                bands.begin() + static_cast<std::ptrdiff_t>(std::min(i + 32, bands.size())),
                seed >> 8);
    }
    std::vector<uint32_t> pixels(c.width * height);
    for (size_t y = 0; y < height; ++y) {
      const size_t from = y < height / 2 ? c.shift * (height - y) : c.shift * y;
      std::copy_n(bands.begin() + static_cast<std::ptrdiff_t>(from), c.width,
                  pixels.begin() + static_cast<std::ptrdiff_t>(y * c.width));
    }
    const auto fastest = DrawingPngEncoder::encode({c.width, height, c.width, pixels.data()});
    const auto portable = DrawingPngEncoder::encode({c.width, height, c.width, pixels.data()}, 1,
                                                    DrawingPngEncoder::Path::Portable);
    EXPECT_EQ(fastest, portable) << "the two paths give different bytes";
    EXPECT_EQ(fastest.size(), c.bytes);
    size_t decodedWidth = 0, decodedHeight = 0;
    EXPECT_EQ(decodeWithLibpng(fastest, decodedWidth, decodedHeight), pixels);
  }
}

// Matches against the row above at each shift of their reach, from the farthest to either side to
// one pixel, and where two shifts both match (the lower place to copy from taken): each gives its
// known bytes on either path, and libpng decodes them exactly. These pin which matches are found;
// a change of those changes them, and is measured (bench/ImageBenchmarks.cpp) before they are
// renewed.
TEST(PngEncoder, MatchesAgainstTheRowAboveAtEachShiftGiveTheKnownBytes) {
  struct Case {
    size_t width;
    int shift;
    bool patch;
    size_t bytes;
    uint64_t digest;
  };
  const Case cases[] = {
      {401, -16, false, 1577, 11618097929924846183u},
      {401, -15, false, 1563, 10492223323048514018u},
      {401, -6, false, 1567, 10736782292011533810u},
      {401, -1, false, 1471, 3111796893164822248u},
      {401, 1, false, 1306, 15303138999510582897u},
      {401, 5, false, 1653, 10695393185463700238u},
      {401, 6, false, 1734, 10077697756991213444u},
      {401, 15, false, 2104, 8377314267290824029u},
      {401, 16, false, 2035, 366684889667295410u},
      {528, -16, false, 1812, 5604062855033662181u},
      {528, 16, false, 2542, 865311230049802081u},
      {325, -16, false, 1684, 4098273383682760544u},
      {1000, 3, true, 4300, 4493813088475009083u},
      {1000, -3, true, 4366, 12876928648428312226u},
      {1000, 12, true, 4399, 9952673471708851589u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " pixels wide, moved " + std::to_string(c.shift) +
                 (c.patch ? ", with lines" : ""));
    const size_t height = 100;
    const std::vector<uint32_t> pixels = shiftedStripes(c.width, height, c.shift, c.patch);
    const auto first = encodeToKnownBytes(pixels, c.width, height, 1, c.bytes, c.digest);
    size_t decodedWidth = 0, decodedHeight = 0;
    EXPECT_EQ(decodeWithLibpng(first, decodedWidth, decodedHeight), pixels);
  }
}

// Where literals are one byte in 16 of the sample's filtered bytes (a row's bytes and its filter
// byte), matches against the row above are still looked for: stripes moved 5 pixels a row, their
// left columns filled with noise, a pixel a row at a time, to just past that edge and just before
// it, each give their known bytes on either path, and libpng decodes them exactly.
TEST(PngEncoder, MatchesAgainstTheRowAboveAreLookedForAtTheEdgeOfFewLiterals) {
  struct Case {
    size_t noise;  // pixels of noise, down the columns from the top left
    size_t bytes;
    uint64_t digest;
  };
  const Case cases[] = {
      {901, 5360, 1231682181816792058u},
      {902, 5364, 1584535242794717177u},
  };
  const size_t width = 401, height = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.noise) + " pixels of noise");
    std::vector<uint32_t> pixels = shiftedStripes(width, height, 5, false);
    std::mt19937 random(3);
    for (size_t k = 0; k < c.noise; ++k)
      pixels[k % height * width + k / height] = random() & 0xFFFFFF;
    const auto first = encodeToKnownBytes(pixels, width, height, 1, c.bytes, c.digest);
    size_t decodedWidth = 0, decodedHeight = 0;
    EXPECT_EQ(decodeWithLibpng(first, decodedWidth, decodedHeight), pixels);
  }
}

// Stripes moved a few pixels a row with one byte of a pixel changed, in one row or in every row, so
// that literals end, or a match against the row above stops, at a byte of the case's choosing.
// Each gives its known bytes on either path, and libpng decodes it exactly.
struct ChangedStripes {
  size_t stripe;  // pixels
  int shift;
  size_t width;
  size_t row;  // the row changed; every row where it is the height
  size_t x;
  int channel;  // 0 blue, 1 green, 2 red
  size_t bytes;
  uint64_t digest;
};

void expectChangedStripesGiveTheKnownBytes(const ChangedStripes& c) {
  const size_t height = 100;
  std::vector<uint32_t> pixels = shiftedStripes(c.width, height, c.shift, false, c.stripe);
  for (size_t y = 0; y < height; ++y) {
    if (c.row == height || c.row == y) pixels[y * c.width + c.x] ^= 0x55u << (8 * c.channel);
  }
  const auto first = encodeToKnownBytes(pixels, c.width, height, 1, c.bytes, c.digest);
  size_t decodedWidth = 0, decodedHeight = 0;
  EXPECT_EQ(decodeWithLibpng(first, decodedWidth, decodedHeight), pixels);
}

// A match against the row above of the shortest length taken, 128 bytes: the changed byte just
// that far on from where it starts, in stripes narrow enough for it to pass the run after them.
TEST(PngEncoder, MatchesAgainstTheRowAboveOfTheShortestLengthAreTaken) {
  const ChangedStripes cases[] = {
      {48, 5, 401, 50, 267, 0, 2271, 10779271048145133828u},
      {40, -6, 401, 50, 183, 1, 1914, 13715089854778352741u},
  };
  for (const ChangedStripes& c : cases) {
    SCOPED_TRACE(std::to_string(c.stripe) + "-pixel stripes moved " + std::to_string(c.shift) +
                 ", pixel " + std::to_string(c.x) + " changed");
    expectChangedStripesGiveTheKnownBytes(c);
  }
}

// Matches against the row above from the last literals a search may look at, as near the row's
// end as a match that may copy from 16 pixels to the right, and is 128 bytes or more, can start:
// the changed byte of every row where that sets the end of the literals searched.
TEST(PngEncoder, MatchesAgainstTheRowAboveAreLookedForAsNearTheRowEndAsTheyFit) {
  const ChangedStripes cases[] = {
      {64, 5, 401, 100, 341, 2, 1909, 3871862903181090500u},
      {64, 5, 403, 100, 343, 2, 1933, 14537470502469109328u},
  };
  for (const ChangedStripes& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " pixels wide, pixel " + std::to_string(c.x) +
                 " changed");
    expectChangedStripesGiveTheKnownBytes(c);
  }
}

// The encoder's bytes depend on the pixels and the number of threads only: the same on every build
// and processor, on either path. These pin its choices (filters, runs, Huffman codes, the block
// header); a change of those changes them, and is measured (bench/ImageBenchmarks.cpp) before
// they are renewed.
TEST(PngEncoder, GivesTheKnownBytes) {
  struct Case {
    Kind kind;
    unsigned threads;
    size_t bytes;
    uint64_t digest;
  };
  const Case cases[] = {
      {Kind::Noise, 1, 241130, 1182061479536141690u},
      {Kind::Flat, 1, 759, 5383734985469447442u},
      {Kind::Gradient, 1, 960, 18396446968200367778u},
      {Kind::RepeatedRows, 1, 100461, 3832367237579150420u},
      {Kind::Mix, 1, 106260, 6380449124368872658u},
      {Kind::Mix, 3, 106411, 17314145435906137708u},
      {Kind::FlatThenNoise, 1, 62257, 7528646274420427418u},
      {Kind::Stripes, 1, 4794, 11725013438110330475u},
      {Kind::Stripes, 2, 4888, 3177773642570410141u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(static_cast<int>(c.kind)) + ", " +
                 std::to_string(c.threads) + " threads");
    const size_t width = 401, height = 200;
    const std::vector<uint32_t> pixels = makePixels(width, height, c.kind, 45);
    encodeToKnownBytes(pixels, width, height, c.threads, c.bytes, c.digest);
  }
}

// The image data chunks' CRC-32 on each path (the AVX2 path's own folding by carry-less
// multiplication where the processor has it) is zlib's, for lengths about every boundary of its
// blocks, from any byte and after any CRC before.
TEST(PngEncoder, ChecksumsTheChunksAsZlibDoes) {
  std::vector<unsigned char> bytes(100003 + 16);
  std::mt19937 random(7);
  for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(random());
  std::vector<const DrawingPngBands*> paths = {&DrawingPngBands::portable()};
  if (DrawingPngBands::avx2() != nullptr) paths.push_back(DrawingPngBands::avx2());
  for (const size_t size : {0, 1, 16, 127, 128, 255, 256, 257, 383, 384, 385, 1000, 4103, 100003}) {
    for (const size_t from : {0, 1, 13}) {
      for (const uint32_t before : {0u, 0x9A3C5E71u}) {
        SCOPED_TRACE(std::to_string(size) + " bytes from " + std::to_string(from));
        const auto expected =
            static_cast<uint32_t>(crc32(before, bytes.data() + from, static_cast<uInt>(size)));
        for (const DrawingPngBands* path : paths) {
          EXPECT_EQ(path->crc32(before, bytes.data() + from, size), expected);
        }
      }
    }
  }
}

TEST(PngEncoder, RefusesFramesWithoutPixels) {
  const uint32_t pixel = 0;
  EXPECT_TRUE(DrawingPngEncoder::encode({0, 5, 0, &pixel}).empty());
  EXPECT_TRUE(DrawingPngEncoder::encode({5, 0, 5, &pixel}).empty());
}

// ffmpeg's own JPEG decoder (not libjpeg) on `path`, as 0x00RRGGBB pixels; empty when it fails.
std::vector<uint32_t> decodeWithFfmpeg(const std::string& path) {
  const ChildResult decoded =
      runChild({"ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  if (decoded.exitStatus != 0 || decoded.out.size() % 3 != 0) return {};
  std::vector<uint32_t> pixels(decoded.out.size() / 3);
  const auto* bytes = reinterpret_cast<const unsigned char*>(decoded.out.data());
  for (size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = uint32_t{bytes[3 * i]} << 16 | uint32_t{bytes[3 * i + 1]} << 8 | bytes[3 * i + 2];
  }
  return pixels;
}

// Peak signal-to-noise ratio of `shown` against the frame's colours, over every channel, in dB.
double psnr(const std::vector<uint32_t>& frame, const std::vector<uint32_t>& shown) {
  double squares = 0;
  for (size_t i = 0; i < frame.size(); ++i) {
    for (const int shift : {16, 8, 0}) {
      const double difference = static_cast<double>(frame[i] >> shift & 0xFF) -
                                static_cast<double>(shown[i] >> shift & 0xFF);
      squares += difference * difference;
    }
  }
  const double mean = squares / (3.0 * static_cast<double>(frame.size()));
  return mean == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mean);
}

// A smooth picture with an edge, as a renderer's frame is: shading across it, a hard-edged disc.
std::vector<uint32_t> shadedPicture(size_t width, size_t height) {
  std::vector<uint32_t> pixels(width * height);
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < width; ++x) {
      const double dx = static_cast<double>(x) - static_cast<double>(width) / 2,
                   dy = static_cast<double>(y) - static_cast<double>(height) / 3;
      const bool disc = dx * dx + dy * dy < static_cast<double>(height * height) / 16;
      const auto red = static_cast<uint32_t>(disc ? 230 : 40 + 180 * x / width);
      const auto green = static_cast<uint32_t>(disc ? 60 : 30 + 200 * y / height);
      const auto blue = static_cast<uint32_t>(disc ? 50 : 120 + 100 * (x + y) / (width + height));
      pixels[y * width + x] = 0xFF000000u | red << 16 | green << 8 | blue;
    }
  }
  return pixels;
}

// JPEG: decoded by ffmpeg's own decoder to the frame's size, at sizes that end inside a JPEG
// block (8 × 8, or 16 × 16 with colour halved); a higher quality is always closer to the frame,
// within a stated error for a 160 × 120 picture; the library's reader and ffmpeg's agree where
// colour is kept at full resolution; alpha makes no difference to the file.
TEST_F(ImageFiles, JpegDecodesCloseToTheFrameWithFfmpeg) {
  SKIP_WITHOUT_LINUX_TOOLS();
  struct Case {
    int quality;
    double leastPsnr;  // dB, for the 160 × 120 picture
  };
  for (const auto& [width, height] : {std::pair<size_t, size_t>{160, 120}, {37, 23}, {1, 1}}) {
    DrawingFrame frame(static_cast<int>(width), static_cast<int>(height));
    frame.pixelBuffer = shadedPicture(width, height);
    DrawingFrame transparent = frame;
    for (uint32_t& pixel : transparent.pixelBuffer) pixel &= 0x00FFFFFF;
    double previous = INFINITY;
    for (const Case c : {Case{100, 48}, Case{90, 39}, Case{50, 29}, Case{1, 20}}) {
      SCOPED_TRACE(::testing::Message() << width << " x " << height << ", quality " << c.quality);
      const TempPath path = dir / "frame.jpg", clear = dir / "clear.jpg";
      ASSERT_TRUE(frame.saveJPEG(path, c.quality));
      ASSERT_TRUE(transparent.saveJPEG(clear, c.quality));
      EXPECT_EQ(readFile(path), readFile(clear));
      const std::vector<uint32_t> decoded = decodeWithFfmpeg(path);
      ASSERT_EQ(decoded.size(), width * height);
      const double error = psnr(frame.pixelBuffer, decoded);
      if (width == 160) {
        EXPECT_GE(error, c.leastPsnr);
      }
      if (width > 1) {
        EXPECT_LT(error, previous);  // one pixel is nearly exact at any quality
      }
      previous = error;
      const DrawingFrame read = DrawingFrame::read(path);
      ASSERT_EQ(read.width, width);
      ASSERT_EQ(read.height, height);
      if (c.quality >= 90) {  // below, each decoder fills in the halved colour its own way
        EXPECT_GE(psnr(decoded, read.pixelBuffer), 40.0);
      }
    }
  }
}

// By extension (.jpg and .jpeg, in any case) at quality 90, from the window as from the frame;
// a quality outside 1 to 100, a side beyond JPEG's limit (65,500) or no pixels write nothing.
TEST_F(ImageFiles, JpegIsSavedByExtensionAndRefusesWhatItCannotWrite) {
  DrawingFrame frame(64, 48);
  frame.pixelBuffer = shadedPicture(64, 48);
  ASSERT_TRUE(frame.saveJPEG(dir / "reference.jpg", 90));
  const std::string reference = readFile(dir / "reference.jpg");
  ASSERT_EQ(reference.substr(0, 3), "\xFF\xD8\xFF");
  for (const std::string name : {"a.jpg", "b.JPG", "c.jpeg", "d.JpEg"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(frame.save(dir / name));
    EXPECT_EQ(readFile(dir / name), reference);
  }
  DrawingWindow window(64, 48, false);
  window.pixelBuffer = frame.pixelBuffer;
  ASSERT_TRUE(window.saveJPEG(dir / "window.jpg"));
  EXPECT_EQ(readFile(dir / "window.jpg"), reference);
  EXPECT_NE(readFile(dir / "reference.jpg"),
            (frame.saveJPEG(dir / "low.jpg", 20), readFile(dir / "low.jpg")));

  const DrawingFrame wide(65501, 1), empty(0, 3);
  struct Case {
    const char* what;
    const DrawingFrame* frame;
    int quality;
  };
  for (const Case c : {Case{"quality 0", &frame, 0}, Case{"quality 101", &frame, 101},
                       Case{"quality -5", &frame, -5}, Case{"65,501 pixels wide", &wide, 90},
                       Case{"no pixels", &empty, 90}}) {
    SCOPED_TRACE(c.what);
    const TempPath path = dir / "refused.jpg";
    EXPECT_FALSE(c.frame->saveJPEG(path, c.quality));
    EXPECT_FALSE(fs::exists(path));
  }
}

}  // namespace
