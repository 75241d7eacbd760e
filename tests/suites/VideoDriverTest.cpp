// Which SDL video drivers the windows treat apart: x11 and offscreen send a software renderer's
// surface as an OpenGL texture, x11, wayland and offscreen take the scaled window's frame in the
// window's surface, and every other driver, an unknown name or none keeps SDL's own ways.

#include <gtest/gtest.h>

#include "DrawingVideoDriver.h"

namespace {

struct DriverCase {
  const char* driver;
  bool throughOpenGl;
  bool frameInSurface;
};

TEST(VideoDriver, EachDriverAsTheWindowsTreatIt) {
  const DriverCase cases[] = {
      {"x11", true, true},       {"wayland", false, true},     {"offscreen", true, true},
      {"windows", false, false}, {"emscripten", false, false}, {"dummy", false, false},
      {"kmsdrm", false, false},  {"X11", false, false},        {"x11 ", false, false},
      {"", false, false},        {nullptr, false, false},
  };
  for (const DriverCase& c : cases) {
    SCOPED_TRACE(c.driver == nullptr ? "(none)" : c.driver);
    EXPECT_EQ(DrawingVideoDriver::presentsThroughOpenGl(c.driver), c.throughOpenGl);
    EXPECT_EQ(DrawingVideoDriver::takesFrameInSurface(c.driver), c.frameInSurface);
  }
}

}  // namespace
