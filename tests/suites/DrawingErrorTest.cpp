// The one error family: whatever a reader or loader refuses (an image, light, a model, a font),
// and every argument a call cannot act on, arrives as a DrawingError whose code says what kind
// of failure it was, with the file (or the call's owner), the line where there is one, and the
// reason that the message is made of; a call that returns false instead (every save, the PNG
// encoder, the display controls) leaves the same error in DrawingError::lastFailure(), and a
// recorder in its failure().

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "DrawingCanvas.h"
#include "DrawingDepthBuffer.h"
#include "DrawingDisplayControls.h"
#include "DrawingError.h"
#include "DrawingFailureRecord.h"
#include "DrawingFrame.h"
#include "DrawingFrameComparison.h"
#include "DrawingGifRecorder.h"
#include "DrawingImageError.h"
#include "DrawingLightFrame.h"
#include "DrawingModel.h"
#include "DrawingModelError.h"
#include "DrawingPngEncoder.h"
#include "DrawingText.h"
#include "DrawingTextError.h"
#include "DrawingUsageError.h"
#include "DrawingVideoRecorder.h"
#include "DrawingWindow.h"
#include "TempDir.h"

namespace {

using Code = DrawingError::Code;

struct Refused {
  Code code;
  std::string file;
  size_t line;
  std::string reason;
  std::string message;
};

template <typename Action>
Refused refusal(Action action) {
  try {
    action();
  } catch (const DrawingError& error) {
    return {error.code(), error.file(), error.line(), error.reason(), error.what()};
  }
  ADD_FAILURE() << "nothing was thrown";
  return {};
}

TEST(DrawingError, EachRefusalCarriesItsKindFileLineAndReason) {
  TempDir dir;
  const auto file = [&dir](const std::string& name, const std::string& bytes) {
    std::string path = dir / name;
    std::ofstream(std::filesystem::u8path(path), std::ios::binary) << bytes;
    return path;
  };
  const std::string huge = file("huge.ppm", "P6 100000 100000 255\n");
  const std::string truncated = file("short.ppm", "P6 4 4 255\n\x01\x02");
  const std::string text = file("text.png", "hello, not a picture");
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
      // Arguments a call cannot act on.
      {"a frame of negative size", [] { DrawingFrame(-1, 4); }, Code::tooLarge, "DrawingFrame", 0},
      {"pixels that make no frame", [] { DrawingFrame(4, 3, std::vector<uint32_t>(11)); },
       Code::sizeMismatch, "DrawingFrame", 0},
      // Sides whose product wraps round to the number of pixels given (none) make no frame either.
      {"sides whose product wraps round",
       [] { DrawingFrame(SIZE_MAX / 2 + 1, 2, std::vector<uint32_t>()); }, Code::sizeMismatch,
       "DrawingFrame", 0},
      {"a light frame too large", [] { DrawingLightFrame(65536, 65536); }, Code::tooLarge,
       "DrawingLightFrame", 0},
      {"a depth buffer too large", [] { DrawingDepthBuffer(1 << 16, 1 << 16); }, Code::tooLarge,
       "DrawingDepthBuffer", 0},
      {"a depth buffer of another size",
       [] {
         DrawingFrame frame(4, 4);
         DrawingDepthBuffer depth(4, 3);
         DrawingCanvas canvas(frame, depth);
       },
       Code::sizeMismatch, "DrawingCanvas", 0},
      {"resolving into another size",
       [] { DrawingLightFrame(2, 2).resolveInto(DrawingFrame(3, 2)); }, Code::sizeMismatch,
       "DrawingLightFrame", 0},
      {"a gamma of -1",
       [] {
         DrawingLightFrame::Resolve look;
         look.display = DrawingLightFrame::DisplayCurve::gamma;
         look.gamma = -1;
         DrawingLightFrame(1, 1).resolve(look);
       },
       Code::badArgument, "DrawingLightFrame", 0},
      {"comparing pictures of two sizes",
       [] { DrawingFrameComparison::diffPicture(DrawingFrame(2, 2), DrawingFrame(2, 3), 0); },
       Code::sizeMismatch, "diffPicture", 0},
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

// A call that can go on returns false, and the thread's last failure says why, with its code;
// a call that succeeds leaves no failure behind.
TEST(DrawingError, EveryFalseLeavesItsReasonBehind) {
  TempDir dir;
  const DrawingFrame frame(4, 3);
  const std::string noFolder = dir / "no-such-folder" / "x.png";
  struct Case {
    std::string what;
    std::function<bool()> call;
    Code code;
    std::string file;
  };
  const std::vector<Case> cases = {
      {"a save into a folder that does not exist", [&] { return frame.savePNG(noFolder); },
       Code::cannotWrite, noFolder},
      {"a PPM there", [&] { return frame.savePPM(noFolder); }, Code::cannotWrite, noFolder},
      {"a BMP there", [&] { return frame.saveBMP(noFolder); }, Code::cannotWrite, noFolder},
      {"a JPEG there", [&] { return frame.saveJPEG(noFolder); }, Code::cannotWrite, noFolder},
      {"an extension nothing writes", [&] { return frame.save(dir / "x.xyz"); }, Code::unsupported,
       dir / "x.xyz"},
      {"a JPEG quality of 0", [&] { return frame.saveJPEG(dir / "q.jpg", 0); }, Code::badArgument,
       dir / "q.jpg"},
      {"a frame of no pixels", [&] { return DrawingFrame().savePNG(dir / "e.png"); },
       Code::badArgument, dir / "e.png"},
      {"light of no pixels", [&] { return DrawingLightFrame().savePFM(dir / "e.pfm"); },
       Code::badArgument, dir / "e.pfm"},
      {"light by an extension nothing writes",
       [&] { return DrawingLightFrame(1, 1).save(dir / "l.exr"); }, Code::unsupported,
       dir / "l.exr"},
      {"encoding a view of no pixels",
       [&] { return !DrawingPngEncoder::encode(DrawingFrame().view()).empty(); }, Code::badArgument,
       "DrawingPngEncoder"},
      {"fullscreen for a placeholder window",
       [] {
         DrawingWindow placeholder;
         return DrawingDisplayControls::setFullscreen(placeholder, true);
       },
       Code::badArgument, "DrawingDisplayControls"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.call());
    const std::optional<DrawingError> failure = DrawingError::lastFailure();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->code(), c.code);
    EXPECT_EQ(failure->file(), c.file);
    EXPECT_FALSE(failure->reason().empty());
    EXPECT_EQ(std::string(failure->what()), c.file + ": " + failure->reason());
  }
  EXPECT_TRUE(frame.savePNG(dir / "fine.png"));
  EXPECT_FALSE(DrawingError::lastFailure().has_value()) << "a success clears the failure";
  // A device that is full: the failure says so (the write, or the close that flushes it).
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_FALSE(frame.savePPM("/dev/full"));
    ASSERT_TRUE(DrawingError::lastFailure().has_value());
    EXPECT_EQ(DrawingError::lastFailure()->code(), Code::cannotWrite);
    EXPECT_NE(DrawingError::lastFailure()->reason().find("No space left on device"),
              std::string::npos)
        << DrawingError::lastFailure()->reason();
  }
}

// A recorder that fails returns false, keeps its reason in error() and the same failure, with
// its code, in failure(); starting again clears it.
// The record's scope: the outermost call on a thread starts afresh, a call inside it (a save
// that saves through another) keeps what is recorded, and an exception leaves the count right.
TEST(DrawingError, OnlyTheOutermostScopeStartsTheRecordAfresh) {
  {
    const DrawingFailureRecord::Scope outer;
    // A record is false whether it is kept or not (one is kept already), for `return record(...)`.
    EXPECT_FALSE(DrawingFailureRecord::record(Code::cannotWrite, "first", "the outer failure"));
    {
      const DrawingFailureRecord::Scope inner;
      EXPECT_FALSE(DrawingFailureRecord::record(Code::badArgument, "second", "an inner one"));
    }
    ASSERT_TRUE(DrawingError::lastFailure().has_value());
    EXPECT_EQ(DrawingError::lastFailure()->file(), "first");
  }
  try {
    const DrawingFailureRecord::Scope thrown;
    DrawingFailureRecord::record(Code::cannotRead, "third", "before an exception");
    throw std::runtime_error("out");
  } catch (const std::runtime_error&) {
  }
  ASSERT_TRUE(DrawingError::lastFailure().has_value()) << "kept until the next call starts";
  EXPECT_EQ(DrawingError::lastFailure()->file(), "third") << "the thrown scope was the outermost";
  {
    const DrawingFailureRecord::Scope next;
    EXPECT_FALSE(DrawingError::lastFailure().has_value());
  }
}

// Reading the last failure leaves it there: a second read (and a third) gives the same error,
// whole, until the next call that can fail starts; another thread has its own, here none.
TEST(DrawingError, TheLastFailureReadsTheSameEveryTime) {
  DrawingFrame frame(2, 2);
  ASSERT_FALSE(frame.save("/nonexistent/folder/picture.png"));
  const std::optional<DrawingError> first = DrawingError::lastFailure();
  const std::optional<DrawingError> second = DrawingError::lastFailure();
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(first->code(), Code::cannotWrite);
  EXPECT_EQ(first->file(), "/nonexistent/folder/picture.png");
  EXPECT_FALSE(first->reason().empty());
  EXPECT_EQ(second->code(), first->code());
  EXPECT_EQ(second->file(), first->file());
  EXPECT_EQ(second->line(), first->line());
  EXPECT_EQ(second->reason(), first->reason());
  EXPECT_STREQ(second->what(), first->what());
  EXPECT_EQ(DrawingError::lastFailure()->reason(), first->reason()) << "a third read";
  std::optional<DrawingError> elsewhere = first;
  std::thread([&] { elsewhere = DrawingError::lastFailure(); }).join();
  EXPECT_FALSE(elsewhere.has_value());
  EXPECT_STREQ(DrawingError::lastFailure()->what(), first->what()) << "after another thread's";
}

// Saving by extension, from one table: what each kind of frame writes, in any case, and the
// reason for an extension it does not, which lists those it does, its own kind first.
TEST(DrawingError, SavingByExtensionWritesWhatTheTableSaysAndNamesTheRest) {
  TempDir dir;
  DrawingFrame frame(3, 2);
  DrawingLightFrame light(3, 2);
  light.addSample(0, 0, glm::vec3(0.5f, 0.25f, 1.0f));
  for (const std::string name : {"a.png", "a.PPM", "a.bmp", "a.jpg", "a.Jpeg", "a.pfm"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(frame.save(dir / name));
    EXPECT_TRUE(light.save(dir / ("light-" + name)));
  }
  EXPECT_TRUE(light.save(dir / "light.hdr"));
  EXPECT_EQ(DrawingLightFrame::read(dir / "light.hdr").width(), 3u);
  EXPECT_EQ(DrawingLightFrame::read(dir / "light-a.pfm").width(), 3u);
  EXPECT_EQ(DrawingFrame::read(dir / "a.PPM").width, 3u);
  struct Case {
    std::function<bool()> save;
    std::string name, reason;
  };
  const std::string frames = "(.ppm, .png, .bmp, .jpg, .jpeg and .pfm are)";
  const std::string lights = "(.pfm, .hdr, .ppm, .png, .bmp, .jpg and .jpeg are)";
  const std::vector<Case> cases = {
      {[&] { return frame.save(dir / "b.hdr"); }, "b.hdr",
       "files ending \".hdr\" are not written " + frames},
      {[&] { return frame.save(dir / "b.tga"); }, "b.tga",
       "files ending \".tga\" are not written " + frames},
      {[&] { return frame.save(dir / "b"); }, "b", "files ending \".\" are not written " + frames},
      {[&] { return light.save(dir / "b.gif"); }, "b.gif",
       "files ending \".gif\" are not written " + lights},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.save());
    ASSERT_TRUE(DrawingError::lastFailure().has_value());
    EXPECT_EQ(DrawingError::lastFailure()->code(), Code::unsupported);
    EXPECT_EQ(DrawingError::lastFailure()->reason(), c.reason);
    EXPECT_FALSE(std::filesystem::exists(dir / c.name));
  }
}

TEST(DrawingError, RecordersKeepTheirFailureWithItsCode) {
  TempDir dir;
  DrawingGifRecorder gif;
  EXPECT_FALSE(gif.failure().has_value());
  EXPECT_FALSE(gif.start(dir / "none" / "x.gif", 4, 4));
  ASSERT_TRUE(gif.failure().has_value());
  EXPECT_EQ(gif.failure()->code(), Code::cannotWrite);
  EXPECT_EQ(gif.failure()->reason(), gif.error());
  ASSERT_TRUE(gif.start(dir / "x.gif", 4, 4));
  EXPECT_FALSE(gif.failure().has_value());
  EXPECT_FALSE(gif.add(DrawingFrame(5, 4)));
  ASSERT_TRUE(gif.failure().has_value());
  EXPECT_EQ(gif.failure()->code(), Code::sizeMismatch);

  DrawingVideoRecorder video;
  DrawingVideoRecorder::Options options;
  options.quality = 99;
  EXPECT_FALSE(video.start(dir / "x.mp4", 4, 4, options));
  ASSERT_TRUE(video.failure().has_value());
  EXPECT_EQ(video.failure()->code(), Code::badArgument);
  EXPECT_EQ(video.failure()->reason(), video.error());
}

// The existing class names are members of the family, and catching the member still works.
TEST(DrawingError, TheFamilysMembersAreCaughtByTheirOwnNames) {
  EXPECT_THROW(DrawingFrame::read("/nonexistent/x.png"), DrawingImageError);
  EXPECT_THROW(DrawingModel::load("/nonexistent/x.obj"), DrawingModelError);
  EXPECT_THROW(DrawingText("/nonexistent/x.ttf"), DrawingTextError);
  EXPECT_THROW(DrawingFrame::read("/nonexistent/x.png"), std::runtime_error);
  EXPECT_THROW(DrawingFrame(-1, 1), DrawingUsageError);
  EXPECT_THROW(DrawingFrame(-1, 1), DrawingError);
}

}  // namespace
