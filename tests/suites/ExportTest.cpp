// Saving the frame as PPM, BMP and PNG: exact bytes, independent decoders (SDL and netpbm), hostile
// paths and frames, and failures reported.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "CoutCapture.h"
#include "DrawingWindow.h"
#include "SdlShim.h"
#include "TempDir.h"
#include "TestFiles.h"

namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Red, green, blue bytes of a packed pixel, in that order.
std::string rgb(uint32_t pixel) {
  return {static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8), static_cast<char>(pixel)};
}

std::string expectedPpm(const DrawingWindow& window) {
  std::string bytes =
      "P6\n" + std::to_string(window.width) + " " + std::to_string(window.height) + "\n255\n";
  for (const uint32_t pixel : window.pixelBuffer) bytes += rgb(pixel);
  return bytes;
}

class Export : public ::testing::Test {
 protected:
  void SetUp() override { shim::reset(); }

  // A frame whose pixels differ in every channel, alpha included, with 0x0A bytes among them.
  static void fillPattern(DrawingWindow& window, uint32_t seed) {
    for (size_t i = 0; i < window.pixelBuffer.size(); ++i) {
      window.pixelBuffer[i] = (static_cast<uint32_t>(i) + seed) * 2654435761u;
    }
    window.pixelBuffer[0] = 0x0A0A0A0A;
  }

  bool save(const DrawingWindow& window, const std::string& format, const std::string& path) {
    return format == "ppm"   ? window.savePPM(path)
           : format == "bmp" ? window.saveBMP(path)
           : format == "jpg" ? window.saveJPEG(path)
                             : window.savePNG(path);
  }

  TempDir dir;
};

TEST_F(Export, PpmOfTwoPixelsIsExactlySeventeenBytes) {
  DrawingWindow window(2, 1, false);
  window.setPixelColour(0, 0, 0xFF102030);
  window.setPixelColour(1, 0, 0x00A0B0C0);
  ASSERT_TRUE(window.savePPM(dir / "two.ppm"));
  EXPECT_EQ(readFile(dir / "two.ppm"), std::string("P6\n2 1\n255\n\x10\x20\x30\xA0\xB0\xC0", 17));
}

TEST_F(Export, PpmHoldsTheHeaderAndEveryPixelsRedGreenBlue) {
  DrawingWindow window(320, 240, false);
  fillPattern(window, 1);
  ASSERT_TRUE(window.savePPM(dir / "frame.ppm"));
  const std::string bytes = readFile(dir / "frame.ppm");
  ASSERT_EQ(bytes.size(), 230415u);
  EXPECT_EQ(bytes.substr(0, 15), "P6\n320 240\n255\n");
  EXPECT_EQ(bytes.substr(15, 3), "\n\n\n");  // 0x0A samples written unchanged
  EXPECT_EQ(bytes, expectedPpm(window));
}

TEST_F(Export, BmpDecodesToTheFrameWithSdlAndWithAnIndependentReader) {
  SKIP_WITHOUT_LINUX_TOOLS();
  DrawingWindow window(97, 61, false);  // odd width: rows of a 24-bit reading would be padded
  fillPattern(window, 7);
  const TempPath path = dir / "frame.bmp";
  ASSERT_TRUE(window.saveBMP(path));

  SDL_Surface* loaded = SDL_LoadBMP(std::string(path).c_str());
  ASSERT_NE(loaded, nullptr) << SDL_GetError();
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  ASSERT_NE(argb, nullptr) << SDL_GetError();
  size_t differing = 0;
  for (size_t y = 0; y < window.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const char*>(argb->pixels) +
                                                        y * static_cast<size_t>(argb->pitch));
    for (size_t x = 0; x < window.width; ++x) {
      if (row[x] != window.getPixelColour(x, y)) ++differing;
    }
  }
  EXPECT_EQ(differing, 0u) << "pixels SDL reads back differently, alpha included";
  SDL_FreeSurface(argb);
  SDL_FreeSurface(loaded);

  const ChildResult decoded = runChild({"bmptopnm", path.string()});
  ASSERT_EQ(decoded.exitStatus, 0) << decoded.err;
  std::vector<uint32_t> expected;
  for (const uint32_t pixel : window.pixelBuffer) expected.push_back(pixel & 0x00FFFFFF);
  const Image image = parsePpm(decoded.out);
  EXPECT_EQ(image.width, window.width);
  EXPECT_EQ(image.height, window.height);
  EXPECT_EQ(image.pixels, expected);
}

TEST_F(Export, BmpIsWrittenBySdlFromASurfaceOverTheFrameWhichIsThenFreed) {
  DrawingWindow window(320, 240, false);
  shim::reset();
  const TempPath path = dir / "frame.bmp";
  ASSERT_TRUE(window.saveBMP(path));
  EXPECT_EQ(shim::calls(),
            (std::vector<std::string>{
                "SDL_CreateRGBSurfaceFrom(320, 240, 32, 1280, 0xff0000, 0xff00, 0xff, 0xff000000)",
                "SDL_RWFromFile(" + path.string() + ", wb)", "SDL_SaveBMP_RW(surface, stream, 1)",
                "SDL_FreeSurface(surface)"}));
}

TEST_F(Export, SavingReplacesTheFileAndReadsTheFrameAsItIsNow) {
  for (const std::string format : {"ppm", "bmp"}) {
    SCOPED_TRACE(format);
    DrawingWindow window(64, 48, false);
    const TempPath path = dir / ("frame." + format);
    writeFile(path, std::string(100000, 'x'));  // an older, larger file
    fillPattern(window, 3);
    ASSERT_TRUE(save(window, format, path));
    fillPattern(window, 4);
    window.renderFrame();
    window.setPixelColour(5, 6, 0xFF123456);  // after the last renderFrame
    const std::vector<uint32_t> frame = window.pixelBuffer;
    shim::reset();
    CoutCapture out;
    ASSERT_TRUE(save(window, format, path));
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(window.pixelBuffer, frame);
    for (const std::string& call : shim::calls()) {
      EXPECT_EQ(call.find("Render"), std::string::npos) << "saving touched the screen: " << call;
      EXPECT_EQ(call.find("Texture"), std::string::npos) << "saving touched the screen: " << call;
    }

    const TempPath reference = dir / ("reference." + format);
    if (format == "ppm") {
      EXPECT_EQ(readFile(path), expectedPpm(window));
    } else {
      SDL_Surface* surface =
          SDL_CreateRGBSurfaceFrom(window.pixelBuffer.data(), 64, 48, 32, 256, 0x00FF0000,
                                   0x0000FF00, 0x000000FF, 0xFF000000);
      ASSERT_EQ(SDL_SaveBMP(surface, std::string(reference).c_str()), 0);
      SDL_FreeSurface(surface);
      EXPECT_EQ(readFile(path), readFile(reference));
    }
  }
}

TEST_F(Export, FailuresReturnFalseQuietlyAndLeaveNoNewFile) {
  struct Case {
    const char* what;
    std::string path;
    const char* failing;  // SDL function made to fail, or nullptr
    bool existsBefore;
  };
  std::vector<Case> cases = {
      {"missing directory", (dir / "missing" / "frame").string(), nullptr, false},
      {"a directory", dir.path().string(), nullptr, true},
      {"no surface", (dir / "no-surface").string(), "SDL_CreateRGBSurfaceFrom", false},
      {"no file stream", (dir / "no-stream").string(), "SDL_RWFromFile", false},
      {"a path longer than PATH_MAX", (dir / std::string(PATH_MAX + 10, 'a')).string(), nullptr,
       false},
  };
#ifndef _WIN32
  // Linux's own: a device that is always full, a file system that takes no new files.
  cases.push_back({"a full device", "/dev/full", nullptr, true});
  cases.push_back({"a new file under /proc", "/proc/drawing-frame", nullptr, false});
  cases.push_back({"a file under /proc", "/proc/version", nullptr, true});
#endif
  DrawingWindow window(64, 48, false);
  fillPattern(window, 5);
  for (const Case& c : cases) {
    for (const std::string format : {"ppm", "bmp", "png", "jpg"}) {
      if (c.failing != nullptr && format != "bmp") continue;  // only BMP uses SDL
      SCOPED_TRACE(std::string(c.what) + " " + format);
      shim::reset();
      if (c.failing != nullptr) shim::fail(c.failing);
      CoutCapture out;
      EXPECT_FALSE(save(window, format, c.path));
      EXPECT_EQ(out.text(), "");
      std::error_code error;  // a path longer than PATH_MAX cannot even be looked at
      EXPECT_EQ(fs::exists(c.path, error), c.existsBefore);
    }
  }
  shim::reset();
  EXPECT_TRUE(fs::is_directory(dir.path()));
#ifndef _WIN32
  // A file small enough to wait whole in the stream's buffer meets the full device only as it
  // is closed: that failure is a failure too.
  DrawingWindow tiny(1, 1, false);
  for (const std::string format : {"ppm", "bmp", "png", "jpg"}) {
    SCOPED_TRACE("a full device, on closing " + format);
    EXPECT_FALSE(save(tiny, format, "/dev/full"));
  }
#endif
}

// width, height and pixelBuffer are public, so a caller can make them disagree; saving such a
// frame would read past the buffer. It returns false and writes nothing instead, as it does for a
// row too long for SDL's int pitch.
TEST_F(Export, AFrameWhoseSizeDisagreesWithItsBufferIsNotSaved) {
  struct Case {
    size_t width, height, pixels;
  };
  for (const Case c : {Case{64, 48, 64 * 47}, Case{64, 48, 64 * 48 + 1}, Case{0, 48, 1},
                       Case{SIZE_MAX / 2, 4, 8}, Case{600000000, 0, 0}}) {
    for (const std::string format : {"ppm", "bmp", "png"}) {
      SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", " +
                   std::to_string(c.pixels) + " pixels, " + format);
      DrawingWindow frame;
      frame.width = c.width;
      frame.height = c.height;
      frame.pixelBuffer.assign(c.pixels, 0xFF102030u);
      const TempPath path = dir / ("frame." + format);
      shim::reset();
      EXPECT_FALSE(save(frame, format, path));
      EXPECT_FALSE(fs::exists(path));
      EXPECT_TRUE(shim::calls().empty());
    }
  }
}

TEST_F(Export, SpacesAndNonAsciiNamesAreSavedAsGiven) {
  DrawingWindow window(16, 8, false);
  fillPattern(window, 1);
  for (const std::string format : {"ppm", "bmp", "png"}) {
    const TempPath path = dir / ("frame with spaces — ünïcødé 画像." + format);
    ASSERT_TRUE(save(window, format, path)) << format;
    const TempPath reference = dir / ("reference." + format);
    ASSERT_TRUE(save(window, format, reference));
    EXPECT_EQ(readFile(path), readFile(reference));
  }
}

TEST_F(Export, SavingThroughALinkReplacesTheFileItNames) {
  DrawingWindow window(16, 8, false);
  fillPattern(window, 2);
  for (const std::string format : {"ppm", "bmp", "png"}) {
    SCOPED_TRACE(format);
    const TempPath target = dir / ("target." + format);
    const TempPath symbolic = dir / ("symbolic." + format);
    const TempPath hard = dir / ("hard." + format);
    std::ofstream(target) << std::string(50000, 'x');
    fs::create_hard_link(target, hard);
    const TempPath reference = dir / ("reference." + format);
    ASSERT_TRUE(save(window, format, reference));
#ifndef _WIN32  // symbolic links need a privilege on Windows
    fs::create_symlink(target, symbolic);
    ASSERT_TRUE(save(window, format, symbolic));
    EXPECT_TRUE(fs::is_symlink(symbolic));
#else
    ASSERT_TRUE(save(window, format, hard));
#endif
    EXPECT_EQ(readFile(target), readFile(reference));
    EXPECT_EQ(readFile(hard), readFile(reference));  // the same file under another name
  }
}

// Random frames from 1 x 1 to 97 x 61, saved as PPM and read back by netpbm's own converter
// into the plain text form, compared pixel by pixel.
TEST_F(Export, RandomFramesDecodeToTheirPixelsWithAnIndependentReader) {
  SKIP_WITHOUT_LINUX_TOOLS();
  std::mt19937 random(20261213);
  for (int round = 0; round < 30; ++round) {
    DrawingWindow frame;  // export reads only the size and the pixels
    frame.width = std::uniform_int_distribution<size_t>(1, 97)(random);
    frame.height = std::uniform_int_distribution<size_t>(1, 61)(random);
    frame.pixelBuffer.resize(frame.width * frame.height);
    for (uint32_t& pixel : frame.pixelBuffer) pixel = static_cast<uint32_t>(random());
    SCOPED_TRACE(std::to_string(frame.width) + " x " + std::to_string(frame.height));

    const TempPath path = dir / "frame.ppm";
    ASSERT_TRUE(frame.savePPM(path));
    const ChildResult plain = runChild({"pnmtoplainpnm", path.string()});
    ASSERT_EQ(plain.exitStatus, 0) << plain.err;
    std::istringstream text(plain.out);
    std::string magic;
    size_t width = 0, height = 0, maximum = 0;
    text >> magic >> width >> height >> maximum;
    ASSERT_EQ(magic, "P3");
    ASSERT_EQ(width, frame.width);
    ASSERT_EQ(height, frame.height);
    ASSERT_EQ(maximum, 255u);
    size_t differing = 0;
    for (const uint32_t pixel : frame.pixelBuffer) {
      uint32_t red = 0, green = 0, blue = 0;
      text >> red >> green >> blue;
      if ((red << 16 | green << 8 | blue) != (pixel & 0x00FFFFFF)) ++differing;
    }
    ASSERT_TRUE(text);
    EXPECT_EQ(differing, 0u);
  }
}

}  // namespace
