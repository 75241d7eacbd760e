// The OBJ statement loop on the calling thread.

#include "DrawingObjReader.h"

#include <string_view>

#include "DrawingFilePath.h"
#include "DrawingObjGeometry.h"
#include "DrawingObjLines.h"

// Runs the line loop over a stretch of OBJ text and writes the results straight into the caller's
// model. Geometry lines go to a reader made for each call, and the remaining statements to a
// lambda that updates the materials, groups, lines and points. The material in use and the
// material index outlive a call, so successive stretches must be read in file order. The path and
// the model are held by reference and must outlive the reader.
DrawingObjReader::DrawingObjReader(const std::string& path, DrawingModelContents& target,
                                   bool strict, const DrawingModelContents::FileSource* files)
    : objPath(path),
      model(target),
      folder_(DrawingFilePath::of(path).parent_path()),
      reporter_(target.warnings, strict),
      files_(files) {}

size_t DrawingObjReader::read(const char* begin, const char* end, size_t firstLine) {
  DrawingObjGeometry geometry(
      DrawingObjGeometry::Lists{model.positions, model.texturePoints, model.normals, model.corners,
                                model.materialOf, &model.vertexColours},
      objPath, end, &reporter_);
  // `material` is passed by reference, so a change the lambda makes at a usemtl applies to the
  // faces on the lines after it.
  const size_t lines = DrawingObjLines::read(
      geometry, objPath, begin, end, firstLine, material,
      [this, &geometry](const DrawingObjStatement& statement) {
        const std::string_view keyword = statement.keyword();
        if (keyword == "v" || keyword == "vt" || keyword == "vn" || keyword == "f") {
          // The keyword alone on its line.
          statement.needArguments(keyword == "vt" ? 1 : 3);
        } else if (keyword == "mtllib") {
          statement.needArguments(1);
          // One mtllib may name several files; they load in the order written, into the same index
          // that usemtl searches.
          for (size_t i = 0; i < statement.arguments(); ++i) {
            DrawingMtlReader::load(
                DrawingMtlReader::resolveName(folder_, std::string(statement.argument(i))), objPath,
                statement.line(), materials, model, reporter_, files_);
          }
        } else if (keyword == "usemtl") {
          if (statement.arguments() == 0) {
            // No name: the format's default material.
            reporter_.warn(objPath, statement.line(), "'usemtl' needs 1 values");
            material = -1;
            return;
          }
          const std::string name = statement.rest();
          auto found = materials.find(name);
          if (found == materials.end()) {
            // Drawn with the format's default material: white.
            reporter_.warn(objPath, statement.line(), "the material '" + name + "' is not defined");
            // The index is the size before the push below: with 4 materials present the new one is
            // number 4. Entering the name also means a later usemtl of it finds it and does not
            // warn again.
            found = materials.emplace(name, model.materials.size()).first;
            DrawingModelContents::Material added;
            added.name = name;
            model.materials.push_back(std::move(added));
          }
          material = static_cast<int32_t>(found->second);
        } else if (keyword == "o" || keyword == "g") {
          // materialOf has one entry per triangle, so its size is the number of the group's first
          // triangle.
          model.groups.push_back(
              DrawingModelContents::Group{statement.rest(), model.materialOf.size(), 0});
        } else if (keyword == "l" || keyword == "p") {
          // Lines join their vertices in order; points mark theirs.
          const bool line = keyword == "l";
          statement.needArguments(line ? 2 : 1);
          int32_t previous = -1;
          for (size_t i = 0; i < statement.arguments(); ++i) {
            const int32_t vertex =
                geometry.vertexOf(statement.argument(i), line ? "line" : "point");
            if (!line) {
              model.points.push_back(vertex);
            } else if (i > 0) {
              // Each vertex after the first closes a segment with the one before: three vertices
              // a, b, c give {a, b} and {b, c}. The initial -1 is never stored.
              model.lines.push_back({previous, vertex});
            }
            previous = vertex;
          }
        } else if (keyword == "s") {
          // Smoothing groups: nothing for triangles.
        } else {
          model.skipped.push_back(statement.where() + ": " + std::string(keyword));
        }
      });
  // The geometry reader ends with this call, so its polygons are added to those kept from earlier
  // calls.
  polygons.insert(polygons.end(), geometry.polygons().begin(), geometry.polygons().end());
  return lines;
}
