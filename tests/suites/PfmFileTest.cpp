// Portable float maps (PFM), the light frame's lossless files: every float kept, netpbm's own
// tools agreeing in both byte orders and in grey, and each broken file refused with its reason.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ChildProcess.h"
#include "DrawingError.h"
#include "DrawingImageError.h"
#include "DrawingImageFile.h"
#include "DrawingLightFrame.h"
#include "TempDir.h"

namespace {

uint32_t bitsOf(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Random light of every magnitude, including the values no file format can order (NaN,
// infinities), written and read back: every bit the same.
TEST(PfmFile, PfmRoundTripsEveryFloatExactly) {
  TempDir dir;
  std::mt19937 random(3);
  std::uniform_real_distribution<float> exponent(-30.0f, 30.0f);
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{7, 3}, std::pair{64, 65}}) {
    DrawingLightFrame light(w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        light.setPixel(x, y,
                       glm::vec3(std::exp2(exponent(random)), -std::exp2(exponent(random)),
                                 float(x * 1000 + y)));
      }
    }
    light.setPixel(0, 0,
                   glm::vec3(std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(), 0.0f));
    const std::string path = (dir / "light.pfm").string();
    ASSERT_TRUE(light.savePFM(path));
    const DrawingLightFrame back = DrawingLightFrame::read(path);
    ASSERT_EQ(back.width(), size_t(w));
    ASSERT_EQ(back.height(), size_t(h));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const glm::vec3 a = light.mean(x, y), b = back.mean(x, y);
        for (int c = 0; c < 3; ++c) ASSERT_EQ(bitsOf(a[c]), bitsOf(b[c])) << x << "," << y;
      }
    }
  }
}

// A header's fields may be apart by any run of whitespace, however far into the file: a grey
// file (Pf) whose header is padded with spaces and newlines is read as the plain one.
TEST(PfmFile, HeaderFieldsApartByLongWhitespaceAreRead) {
  const float values[2] = {0.25f, 3.0f};  // the bottom row first
  const std::string raster(reinterpret_cast<const char*>(values), sizeof values);
  // Each header's parts, with 40 spaces wherever a part is empty.
  const auto padded = [](std::initializer_list<const char*> parts) {
    std::string text;
    for (const char* part : parts) text.append(*part == '\0' ? std::string(40, ' ') : part);
    return text;
  };
  for (const std::string& header :
       {std::string("Pf\n1 2\n-1.0\n"), padded({"Pf", "", "\n1", "", "2\n\n", "", "-1.0\n"}),
        padded({"Pf\n", "", "1 2", "", "\n", "", "-1.0\n"})}) {
    SCOPED_TRACE(header.size());
    const DrawingLightFrame light = DrawingLightFrame::decode(header + raster, "grey.pfm");
    ASSERT_EQ(light.width(), 1u);
    ASSERT_EQ(light.height(), 2u);
    EXPECT_EQ(light.mean(0, 0), glm::vec3(3.0f));
    EXPECT_EQ(light.mean(0, 1), glm::vec3(0.25f));
  }
}

// netpbm's pamtopfm (both byte orders) is read to sample / maxval, and netpbm's pfmtopam reads
// our PFM to the same 8-bit samples.
TEST(PfmFile, PfmFilesAgreeWithNetpbm) {
  SKIP_WITHOUT_LINUX_TOOLS();
  TempDir dir;
  const int w = 5, h = 3;
  std::string ppm = "P6\n5 3\n255\n";
  for (int i = 0; i < w * h * 3; ++i) ppm.push_back(static_cast<char>(i * 17 % 256));
  std::ofstream(dir / "in.ppm", std::ios::binary) << ppm;
  for (const std::string endian : {"little", "big"}) {
    const ChildResult converted =
        runChild({"sh", "-c", "pamtopfm -endian=" + endian + " " + (dir / "in.ppm").string()});
    ASSERT_EQ(converted.exitStatus, 0) << converted.err;
    const DrawingLightFrame light = DrawingLightFrame::decode(converted.out, "netpbm.pfm");
    ASSERT_EQ(light.width(), size_t(w));
    for (int i = 0; i < w * h; ++i) {
      const glm::vec3 v = light.mean(i % w, i / w);
      for (int c = 0; c < 3; ++c) {
        EXPECT_FLOAT_EQ(v[c], static_cast<unsigned char>(ppm[11 + 3 * i + c]) / 255.0f) << endian;
      }
    }
    const std::string path = (dir / "ours.pfm").string();
    ASSERT_TRUE(light.savePFM(path));
    const ChildResult back = runChild({"sh", "-c", "pfmtopam " + path + " | pamtopnm -plain"});
    ASSERT_EQ(back.exitStatus, 0) << back.err;
    std::istringstream text(back.out);
    std::string magic;
    int bw = 0, bh = 0, maxval = 0;
    text >> magic >> bw >> bh >> maxval;
    ASSERT_EQ(magic, "P3");
    ASSERT_EQ(bw, w);
    ASSERT_EQ(bh, h);
    for (int i = 0; i < w * h * 3; ++i) {
      int sample = -1;
      text >> sample;
      EXPECT_EQ(sample * 255 / maxval, static_cast<unsigned char>(ppm[11 + i])) << i;
    }
  }
  // A grey file ("Pf", as netpbm writes one for a grey picture): each value in all three channels.
  const ChildResult pgm = runChild({"ppmtopgm", (dir / "in.ppm").string()});
  ASSERT_EQ(pgm.exitStatus, 0) << pgm.err;
  ASSERT_EQ(pgm.out.size(), 11u + w * h);
  std::ofstream(dir / "grey.pgm", std::ios::binary) << pgm.out;
  const ChildResult grey = runChild({"pamtopfm", (dir / "grey.pgm").string()});
  ASSERT_EQ(grey.exitStatus, 0) << grey.err;
  ASSERT_EQ(grey.out.substr(0, 2), "Pf");
  const DrawingLightFrame light = DrawingLightFrame::decode(grey.out, "grey.pfm");
  for (int i = 0; i < w * h; ++i) {
    const float value = static_cast<float>(static_cast<unsigned char>(pgm.out[11 + i])) / 255.0f;
    const glm::vec3 v = light.mean(i % w, i / w);
    EXPECT_FLOAT_EQ(v.r, value) << i;
    EXPECT_FLOAT_EQ(v.g, value) << i;
    EXPECT_FLOAT_EQ(v.b, value) << i;
  }
}
// A view of light that holds no picture is written by neither light writer: false, no file, and
// the failure names the file (a call straight to the writer, past the light frame's own check).
TEST(PfmFile, LightViewsWithoutAPictureAreNotWritten) {
  TempDir dir;
  const std::vector<DrawingLinearRgb> light(6);
  const struct {
    const char* what;
    DrawingLightView view;
  } views[] = {
      {"no pixels", DrawingLightView()},
      {"no rows", DrawingLightView(3, 0, 3, light.data())},
      {"no memory", DrawingLightView(3, 2, 3, nullptr)},
      {"rows closer than their width", DrawingLightView(3, 2, 2, light.data())},
  };
  const struct {
    const char* extension;
    bool (*save)(const DrawingLightView&, const std::string&);
  } writers[] = {{"pfm", &DrawingImageFile::savePFM}, {"hdr", &DrawingImageFile::saveHDR}};
  for (const auto& writer : writers) {
    for (const auto& v : views) {
      SCOPED_TRACE(std::string(writer.extension) + ", " + v.what);
      const std::string path = dir / (std::string("none.") + writer.extension);
      EXPECT_FALSE(writer.save(v.view, path));
      EXPECT_FALSE(std::filesystem::exists(path));
      ASSERT_TRUE(DrawingError::lastFailure().has_value());
      EXPECT_EQ(DrawingError::lastFailure()->code(), DrawingError::Code::badArgument);
      EXPECT_EQ(DrawingError::lastFailure()->file(), path);
    }
    EXPECT_TRUE(writer.save(DrawingLightView(3, 2, 3, light.data()),
                            dir / (std::string("some.") + writer.extension)));
  }
}

// Each way a PFM file can be broken, refused with the file and the reason.
TEST(PfmFile, BadFilesAreRefusedWithTheReason) {
  const std::string floats(12 * 4, '\0');
  const struct {
    std::string bytes;
    std::string reason;
  } cases[] = {
      {"PF\n2 2\n-1.0\n" + floats.substr(0, 47), "truncated raster"},
      {"PF\n2 2\n", "truncated header"},
      // The shortest start that is a PFM file's: "PF" and a space, nothing after.
      {"PF\n", "truncated header"},
      {"Pf ", "truncated header"},
      {"PF\n1 1\n-1.0", "truncated header"},  // no byte ends the scale
      {"PF\n2 x\n-1.0\n" + floats, "bad size in header: \"x\""},
      {"PF\n0 2\n-1.0\n" + floats, "the image has no pixels"},
      {"PF\n2 2\n0\n" + floats, "bad scale in header: \"0\""},
      {"PF\n2 2\nnan\n" + floats, "bad scale in header: \"nan\""},
      {"PF\n100000 100000\n-1.0\n" + floats,
       "the image is too large (100000 x 100000 pixels; at most 2147483647 pixels)"},
      // Twelve digits are a size (too large); thirteen are none.
      {"PF\n999999999999 1\n-1.0\n" + floats,
       "the image is too large (999999999999 x 1 pixels; at most 2147483647 pixels)"},
      {"PF\n1000000000000 1\n-1.0\n" + floats, "bad size in header: \"1000000000000\""},
  };
  for (const auto& c : cases) {
    try {
      DrawingLightFrame::decode(c.bytes, "light");
      ADD_FAILURE() << "accepted: " << c.reason;
    } catch (const DrawingImageError& error) {
      EXPECT_EQ(error.what(), "light: " + c.reason);
    }
  }
}

}  // namespace
