#pragma once

// Reads an OBJ file's statements into a model, in order, on the calling thread: the geometry
// through DrawingObjGeometry, material files through DrawingMtlReader, and the materials in use,
// groups and skipped statements itself. It keeps what reading needs between parts of a file (the
// material in use, the materials by name, the faces left for the triangulator).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "DrawingModelContents.h"
#include "DrawingModelReporter.h"
#include "DrawingMtlReader.h"

class DrawingObjReader {
 public:
  DrawingObjReader(const std::string& path, DrawingModelContents& target, bool strict,
                   const DrawingModelContents::FileSource* files);

  // Reads [begin, end), a run of whole lines whose first is line `firstLine`; the number of
  // lines read.
  size_t read(const char* begin, const char* end, size_t firstLine);

  const std::string& objPath;
  DrawingModelContents& model;
  DrawingMtlReader::MaterialIndex materials;
  int32_t material = -1;                            // the material in use
  std::vector<std::pair<size_t, size_t>> polygons;  // faces of more than three corners

 private:
  std::filesystem::path folder_;
  DrawingModelReporter reporter_;
  const DrawingModelContents::FileSource* files_;  // when loading from memory
};
