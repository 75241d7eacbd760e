#pragma once

// A later part of an OBJ file, read on a thread of its own while the part before it is read: its
// values and triangles in lists of its own, and its other statements kept as events to be carried
// out in order once the part before is done. Whatever it cannot settle alone (a material file, a
// negative index, anything malformed) makes it give up, and the part is read again serially after
// the one before: so results and messages are those of a serial read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "DrawingModelContents.h"
#include "DrawingObjReader.h"
#include "TexturePoint.h"

class DrawingObjLaterPart {
 public:
  // Reads [begin, end), whole lines; never throws (a part that fails is left to the serial read).
  void read(const std::string& objPath, const char* begin, const char* end) noexcept;
  // Joins the part to the model read up to it (`lines` lines): false, changing nothing, when the
  // part must be read serially after all.
  bool joinTo(DrawingObjReader& reader, size_t lines);

 private:
  struct Event {
    enum Kind { kUseMaterial, kGroup, kSkipped } kind;
    std::string text;  // the material or group name, or the skipped keyword
    size_t triangle;   // the part's triangles before it
    size_t line;       // its line within the part
  };
  std::vector<glm::vec3> positions_;
  std::vector<TexturePoint> texturePoints_;
  std::vector<glm::vec3> normals_;
  std::vector<DrawingModelContents::Corner> corners_;
  std::vector<int32_t> materialOf_;  // -1: the material in use where the part starts; else k,
                                     // the k-th usemtl event's
  std::vector<Event> events_;
  std::array<long long, 3> need_{};  // values of each list needed from before the part
  std::vector<std::pair<size_t, size_t>> polygons_;  // with the part's own triangle numbers
  bool leftToSerial_ = false;
};
