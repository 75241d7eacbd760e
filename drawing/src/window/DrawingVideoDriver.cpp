// The video drivers the windows treat apart, and what each of them does.

#include "DrawingVideoDriver.h"

#include <cstring>

namespace {

struct Known {
  const char* name;
  bool throughOpenGl;   // SDL passes over its native framebuffer for an OpenGL texture
  bool frameInSurface;  // the scaled window writes into the window's surface
};

constexpr Known kKnown[] = {
    {"x11", true, true},
    {"wayland", false, true},
    {"offscreen", true, true},
};

const Known* find(const char* driver) {
  if (driver == nullptr) return nullptr;
  for (const Known& known : kKnown) {
    if (std::strcmp(driver, known.name) == 0) return &known;
  }
  return nullptr;
}

}  // namespace

bool DrawingVideoDriver::presentsThroughOpenGl(const char* driver) {
  const Known* known = find(driver);
  return known != nullptr && known->throughOpenGl;
}

bool DrawingVideoDriver::takesFrameInSurface(const char* driver) {
  const Known* known = find(driver);
  return known != nullptr && known->frameInSurface;
}
