// The one error family: whatever a reader or loader refuses (an image, light, a model, a font)
// arrives as a DrawingError whose code says what kind of failure it was, with the file, the line
// where there is one, and the reason that the message is made of.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "DrawingError.h"
#include "DrawingFrame.h"
#include "DrawingImageError.h"
#include "DrawingLightFrame.h"
#include "DrawingModel.h"
#include "DrawingModelError.h"
#include "DrawingText.h"
#include "DrawingTextError.h"
#include "TempDir.h"

namespace {

using Code = DrawingError::Code;

// Provokes refusals from the image, light, model and font readers and checks the error that
// arrives. The first test writes small broken files, runs each table row's action through refusal,
// which copies the caught error into a Refused, and compares that with the row. The second checks
// only which exception types catch the error.
struct Refused {
  Code code;
  std::string file;
  size_t line;
  std::string reason;
  std::string message;
};

// Catches only DrawingError; another exception passes through and fails the test.
template <typename Action>
Refused refusal(Action action) {
  try {
    action();
  } catch (const DrawingError& error) {
    return {error.code(), error.file(), error.line(), error.reason(), error.what()};
  }
  // Non-fatal, so the caller still compares the empty result and runs the remaining rows.
  ADD_FAILURE() << "nothing was thrown";
  return {};
}

TEST(DrawingError, EachRefusalCarriesItsKindFileLineAndReason) {
  TempDir dir;
  // The temporary stream closes at the end of its statement, so the bytes are written out before
  // the path is returned.
  const auto file = [&dir](const std::string& name, const std::string& bytes) {
    std::string path = dir / name;
    std::ofstream(std::filesystem::u8path(path), std::ios::binary) << bytes;
    return path;
  };
  // A header declaring 10,000,000,000 pixels with no raster: tooLarge is expected, not malformed,
  // so the size must be judged before the missing data.
  const std::string huge = file("huge.ppm", "P6 100000 100000 255\n");
  // 4 x 4 pixels of 3 bytes need 48 bytes; only 2 follow.
  const std::string truncated = file("short.ppm", "P6 4 4 255\n\x01\x02");
  const std::string text = file("text.png", "hello, not a picture");
  // 8 pixels of 4 bytes fill the 32-byte raster, so its length is right and the XYZE format is
  // what is refused.
  const std::string xyzHdr = file(
      "xyz.hdr", "#?RADIANCE\nFORMAT=32-bit_rle_xyze\n\n-Y 1 +X 8\n" + std::string(32, '\x01'));
  const std::string badFace = file("bad.obj", "v 0 0 0\nv 1 0 0\nf 1 2 7\n");
  const std::string missing = dir / "absent.png";
  const std::string folder = dir.path();

  struct Case {
    std::string what;
    std::function<void()> action;
    Code code;
    std::string file;
    size_t line;
  };
  const std::vector<Case> cases = {
      {"a missing image", [&] { DrawingFrame::read(missing); }, Code::cannotRead, missing, 0},
      {"a directory", [&] { DrawingFrame::read(folder); }, Code::cannotRead, folder, 0},
      {"no image at all", [&] { DrawingFrame::read(text); }, Code::unknownFormat, text, 0},
      {"light that is not light", [&] { DrawingLightFrame::read(text); }, Code::unknownFormat, text,
       0},
      {"a variant not read", [&] { DrawingLightFrame::read(xyzHdr); }, Code::unsupported, xyzHdr,
       0},
      {"a truncated raster", [&] { DrawingFrame::read(truncated); }, Code::malformed, truncated, 0},
      {"too many pixels", [&] { DrawingFrame::read(huge); }, Code::tooLarge, huge, 0},
      {"a missing model", [&] { DrawingModel::load(missing + ".obj"); }, Code::cannotRead,
       missing + ".obj", 0},
      {"a bad face", [&] { DrawingModel::load(badFace); }, Code::malformed, badFace, 3},
      {"a missing font", [&] { DrawingText font(missing + ".ttf"); }, Code::cannotRead,
       missing + ".ttf", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Refused refused = refusal(c.action);
    EXPECT_EQ(refused.code, c.code);
    EXPECT_EQ(refused.file, c.file);
    EXPECT_EQ(refused.line, c.line);
    EXPECT_FALSE(refused.reason.empty());
    const std::string where = c.file + (c.line > 0 ? ":" + std::to_string(c.line) : "");
    EXPECT_EQ(refused.message, where + ": " + refused.reason);
  }
}

// The existing class names are members of the family, and catching the member still works.
TEST(DrawingError, TheFamilysMembersAreCaughtByTheirOwnNames) {
  EXPECT_THROW(DrawingFrame::read("/nonexistent/x.png"), DrawingImageError);
  EXPECT_THROW(DrawingModel::load("/nonexistent/x.obj"), DrawingModelError);
  EXPECT_THROW(DrawingText("/nonexistent/x.ttf"), DrawingTextError);
  EXPECT_THROW(DrawingFrame::read("/nonexistent/x.png"), std::runtime_error);
}

}  // namespace
