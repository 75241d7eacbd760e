// Writers never throw: with allocations failing from every size down to a byte, each of them
// (every 8-bit format, the light formats, the PNG encoder on one thread and on several, where the
// failure happens inside the worker threads) returns false or writes a whole file, and nothing
// escapes. Linked with FailingAllocation, which replaces operator new for this program.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "DrawingFrame.h"
#include "DrawingImageFile.h"
#include "DrawingLightFrame.h"
#include "DrawingPngEncoder.h"
#include "FailingAllocation.h"
#include "ImageTestSupport.h"
#include "TempDir.h"

namespace {

struct FailingFrom {
  explicit FailingFrom(size_t size) { failingAllocation = size; }
  ~FailingFrom() { failingAllocation = SIZE_MAX; }
  FailingFrom(const FailingFrom&) = delete;
  FailingFrom& operator=(const FailingFrom&) = delete;
};

TEST(ImageWritersOutOfMemory, EveryWriterReturnsFalseOrWritesAWholeFileAndNeverThrows) {
  TempDir dir;
  const DrawingFrame frame = randomFrame(300, 200, 500);
  DrawingLightFrame light(300, 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 300; ++x) {
      light.addSample(static_cast<size_t>(x), static_cast<size_t>(y),
                      glm::vec3(static_cast<float>(x) / 300, static_cast<float>(y) / 200, 2));
    }
  }
  // Names made beforehand: the test itself allocates nothing while allocations fail.
  const std::string ppm = dir / "out.ppm", bmp = dir / "out.bmp", png = dir / "out.png",
                    pfm = dir / "out.pfm", hdr = dir / "out.hdr";
  // PPM and BMP stream the frame through fixed buffers: they allocate nothing to fail (but the
  // file's name, on Windows, where it is widened).
  struct Writer {
    std::string name;
    bool allocates;
    std::function<bool()> write;
  };
  const std::vector<Writer> writers = {
      {"ppm", false, [&] { return frame.savePPM(ppm); }},
      {"bmp", false, [&] { return frame.saveBMP(bmp); }},
      {"png", true, [&] { return frame.savePNG(png); }},
      {"pfm from 8 bits", true, [&] { return frame.save(pfm); }},
      {"light pfm", true, [&] { return light.savePFM(pfm); }},
      {"light hdr", true, [&] { return light.saveHDR(hdr); }},
      {"light resolved png", true, [&] { return light.save(png); }},
      {"png on 2 threads", true, [&] { return !DrawingPngEncoder::encode(frame, 2).empty(); }},
  };
  for (const auto& [name, allocates, write] : writers) {
    SCOPED_TRACE(name);
    bool everFailed = false;
    for (size_t size = size_t{1} << 24; size > 0; size /= 4) {
      SCOPED_TRACE("allocations of " + std::to_string(size) + " bytes and more fail");
      bool written = true, threw = false;
      {
        const FailingFrom failing(size);
        try {
          written = write();
        } catch (...) {
          threw = true;
        }
      }
      EXPECT_FALSE(threw);
      everFailed = everFailed || !written;
    }
    if (allocates) {
      EXPECT_TRUE(everFailed) << "no allocation was reached";
    }
    bool written = false;
    EXPECT_NO_THROW(written = write());
    EXPECT_TRUE(written) << "and with memory again, it writes";
  }
  // What was written last reads back whole.
  EXPECT_EQ(DrawingFrame::read(ppm).pixelBuffer, opaque(frame.pixelBuffer));
}

// Only the encoder's worker threads run out of memory: the bands they encode fail, the calling
// thread's band does not, and the encoder gives nothing instead of ending the process.
TEST(ImageWritersOutOfMemory,
     TheEncodersWorkerThreadsRunningOutGiveNoPngInsteadOfEndingTheProcess) {
  const DrawingFrame frame = randomFrame(256, 256, 512);
  const std::vector<unsigned char> whole = DrawingPngEncoder::encode(frame, 4);
  ASSERT_FALSE(whole.empty());
  std::vector<unsigned char> png{1};
  spareThisThread(true);
  {
    const FailingFrom failing(1);
    png = DrawingPngEncoder::encode(frame, 4);
  }
  spareThisThread(false);
  EXPECT_TRUE(png.empty());
  EXPECT_EQ(DrawingPngEncoder::encode(frame, 4), whole) << "and with memory again, it encodes";
}

}  // namespace
