// Reading a later part of an OBJ file on a thread of its own.

#include "DrawingObjLaterPart.h"

#include <string_view>

#include "DrawingObjGeometry.h"
#include "DrawingObjLines.h"

// Parses a run of lines into lists the object owns, then appends them to the model in a second
// step. read() writes only to its own members, so the earlier text can be read at the same time;
// joinTo() must wait until read() has finished and the model holds all that precedes the part.
// Until then, materials are ordinals of the part's own usemtl statements, and triangle and line
// numbers count from the part's start.
void DrawingObjLaterPart::read(const std::string& objPath, const char* begin,
                               const char* end) noexcept {
  try {
    const size_t bytes = static_cast<size_t>(end - begin);
    const DrawingObjGeometry::Lists lists{positions_, texturePoints_, normals_, corners_,
                                          materialOf_};
    lists.reserveFor(bytes, bytes);
    DrawingObjGeometry geometry(lists, objPath, end, nullptr);
    geometry.deferChecks(&need_);
    int32_t material = -1, materialEvents = 0;
    DrawingObjLines::read(
        geometry, objPath, begin, end, 1, material, [&](const DrawingObjStatement& statement) {
          const std::string_view keyword = statement.keyword();
          const size_t number = statement.line();
          if (keyword == "usemtl" && statement.arguments() > 0) {
            events_.push_back(
                Event{Event::kUseMaterial, statement.rest(), materialOf_.size(), number});
            // The line loop holds this variable by reference: faces after the first usemtl get 0,
            // after the second 1, and those before both keep -1.
            material = materialEvents++;
          } else if (keyword == "o" || keyword == "g") {
            events_.push_back(Event{Event::kGroup, statement.rest(), materialOf_.size(), number});
          } else if (keyword == "s") {
            // Nothing for triangles.
          } else if (keyword == "v" || keyword == "vt" || keyword == "vn" || keyword == "f" ||
                     keyword == "mtllib" || keyword == "usemtl" || keyword == "l" ||
                     keyword == "p") {
            // Geometry keywords arrive here only when the geometry reader did not take the line.
            // Throwing abandons the part at once.
            throw DrawingObjGeometry::LeaveToSerial();
          } else {
            events_.push_back(
                Event{Event::kSkipped, std::string(keyword), materialOf_.size(), number});
          }
        });
    polygons_ = geometry.polygons();
  } catch (...) {
    // An exception leaving a noexcept function would end the program. The lists may be half filled
    // here, so joinTo() tests this flag first.
    leftToSerial_ = true;
  }
}

bool DrawingObjLaterPart::joinTo(DrawingObjReader& reader, size_t lines) {
  DrawingModelContents& model = reader.model;
  if (leftToSerial_ || need_[0] > static_cast<long long>(model.positions.size()) ||
      need_[1] > static_cast<long long>(model.texturePoints.size()) ||
      need_[2] > static_cast<long long>(model.normals.size())) {
    return false;
  }
  // Every name is looked up before anything is appended, so returning false leaves the model
  // untouched.
  std::vector<int32_t> materials;  // of each usemtl event
  for (const Event& event : events_) {
    if (event.kind != Event::kUseMaterial) continue;
    const auto found = reader.materials.find(event.text);
    if (found == reader.materials.end()) return false;
    materials.push_back(static_cast<int32_t>(found->second));
  }
  // Taken before materialOf grows: with 500 triangles in the model, a group at the part's triangle
  // 20 starts at 520.
  const size_t trianglesBefore = model.materialOf.size();
  for (const Event& event : events_) {
    if (event.kind == Event::kGroup) {
      model.groups.push_back(
          DrawingModelContents::Group{event.text, trianglesBefore + event.triangle, 0});
    } else if (event.kind == Event::kSkipped) {
      model.skipped.push_back(reader.objPath + ":" + std::to_string(lines + event.line) + ": " +
                              event.text);
    }
  }
  for (const auto& [first, corners] : polygons_) {
    reader.polygons.emplace_back(trianglesBefore + first, corners);
  }
  model.positions.insert(model.positions.end(), positions_.begin(), positions_.end());
  model.texturePoints.insert(model.texturePoints.end(), texturePoints_.begin(),
                             texturePoints_.end());
  model.normals.insert(model.normals.end(), normals_.begin(), normals_.end());
  model.corners.insert(model.corners.end(), corners_.begin(), corners_.end());
  const int32_t before = reader.material;
  for (const int32_t ordinal : materialOf_) {
    // With materials {4, 7}, the ordinals -1, 0 and 1 become `before`, 4 and 7.
    model.materialOf.push_back(ordinal < 0 ? before : materials[static_cast<size_t>(ordinal)]);
  }
  if (!materials.empty()) reader.material = materials.back();
  return true;
}
