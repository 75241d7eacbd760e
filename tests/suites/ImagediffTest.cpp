// The imagediff program, run as a child process: its exact output and exit status.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "DrawingFrame.h"
#include "ImageTestSupport.h"
#include "TestFiles.h"

namespace {

class Imagediff : public ImageFiles {};

TEST_F(Imagediff, EndsWithZeroOneOrTwo) {
  DrawingFrame expected(8, 8);
  for (uint32_t& pixel : expected.pixelBuffer) pixel = 0xFF204060;
  DrawingFrame actual = expected;
  actual.setPixelColour(1, 2, 0xFF204068);
  actual.setPixelColour(5, 5, 0xFFFFFFFF);
  ASSERT_TRUE(expected.savePNG(dir / "expected.png"));
  ASSERT_TRUE(actual.savePPM(dir / "actual.ppm"));
  writeFile(dir / "broken.png", "\x89PNG\r\n\x1a\n");
  const std::string a = (dir / "expected.png").string(), b = (dir / "actual.ppm").string();
  const std::string diff = (dir / "diff.png").string();
  ASSERT_TRUE(DrawingFrame(8, 7).savePNG(dir / "small.png"));
  const std::string small = (dir / "small.png").string();
  const std::string sizesDiff = (dir / "sizes-diff.png").string();
  // A name outside any one code page (Windows hands a program its arguments in one).
  const std::string named = dir / "ünïcødé 画像.png";
  ASSERT_TRUE(expected.savePNG(named));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string errStart;
  };
  const std::vector<Case> cases = {
      {{a, a}, 0, "match\n", ""},
      {{named, a}, 0, "match\n", ""},
      {{a, b}, 1, "2 of 64 pixels differ (largest channel difference 223, first at 1,2)\n", ""},
      {{a, b, "--tolerance", "8"},
       1,
       "1 of 64 pixels differ (largest channel difference 223, first at 5,5)\n",
       ""},
      {{a, b, "--tolerance", "8", "--max-differing", "1", "--diff", diff},
       0,
       "1 of 64 pixels differ (largest channel difference 223, first at 5,5), within what is "
       "allowed\n",
       ""},
      {{a, (dir / "broken.png").string()}, 2, "", "imagediff: " + (dir / "broken.png").string()},
      {{a, (dir / "missing.ppm").string()}, 2, "", "imagediff: " + (dir / "missing.ppm").string()},
      // A tolerance above 255 lets every channel difference through.
      {{a, b, "--tolerance", "300"}, 0, "match\n", ""},
      // At and beyond an int's range (and an unsigned one's), the same: no wrapping round to a
      // small or negative tolerance; past what the command can hold, a usage error.
      {{a, b, "--tolerance", "2147483647"}, 0, "match\n", ""},
      {{a, b, "--tolerance", "2147483648"}, 0, "match\n", ""},
      {{a, b, "--tolerance", "4294967296"}, 0, "match\n", ""},
      {{a, b, "--tolerance", "4294967551"}, 0, "match\n", ""},  // 2^32 + 255
      {{a, b, "--tolerance", "18446744073709551615"}, 0, "match\n", ""},
      {{a, b, "--tolerance", "18446744073709551616"}, 2, "", "usage: imagediff"},
      {{a, b, "--tolerance", "99999999999999999999999"}, 2, "", "usage: imagediff"},
      // A count of differing pixels allowed, likewise.
      {{a, b, "--max-differing", "4294967296"},
       0,
       "2 of 64 pixels differ (largest channel difference 223, first at 1,2), within what is "
       "allowed\n",
       ""},
      {{a, b, "--max-differing", "18446744073709551615"},
       0,
       "2 of 64 pixels differ (largest channel difference 223, first at 1,2), within what is "
       "allowed\n",
       ""},
      {{a, b, "--max-differing", "18446744073709551616"}, 2, "", "usage: imagediff"},
      // Frames of different sizes differ, and have no picture of where.
      {{a, small, "--diff", sizesDiff}, 1, "sizes differ: 8 x 8 and 8 x 7\n", ""},
      // A picture that cannot be written is a failure, after the summary.
      {{a, b, "--diff", (dir / "no such folder" / "diff.png").string()},
       2,
       "2 of 64 pixels differ (largest channel difference 223, first at 1,2)\n",
       "imagediff: could not write " + (dir / "no such folder" / "diff.png").string()},
      {{a}, 2, "", "usage: imagediff"},
      {{a, b, a}, 2, "", "usage: imagediff"},
      {{a, b, "--tolerance", "-1"}, 2, "", "usage: imagediff"},
      // An option without its value.
      {{a, b, "--tolerance"}, 2, "", "usage: imagediff"},
      {{a, b, "--max-differing"}, 2, "", "usage: imagediff"},
      {{a, b, "--diff"}, 2, "", "usage: imagediff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> command = {IMAGEDIFF_PATH};
    command.insert(command.end(), c.args.begin(), c.args.end());
    const ChildResult result = runChild(command);
    EXPECT_EQ(result.exitStatus, c.status) << result.err;
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err.rfind(c.errStart, 0), 0u) << result.err;
  }
  EXPECT_FALSE(fs::exists(sizesDiff));
  const DrawingFrame picture = DrawingFrame::read(diff);
  EXPECT_EQ(picture.getPixelColour(5, 5), 0xFFFF0000u);
  EXPECT_NE(picture.getPixelColour(1, 2), 0xFFFF0000u);
}

}  // namespace
