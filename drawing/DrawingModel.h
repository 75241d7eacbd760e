#pragma once

// A 3D model read from a Wavefront OBJ file and the MTL material files it names: its triangles
// (faces of more than three corners are split into a fan), each with its vertices, its texture
// points (the OBJ's 0-1 coordinates, (0, 0) where a corner has none) and a Colour named after its
// material, from the material's diffuse colour Kd scaled to 0-255; and the materials' textures
// (map_Kd), read through DrawingFrame::read.
//
// Faces take every corner form: v, v/vt, v//vn, v/vt/vn, with indices counted from 1 or, when
// negative, back from the last one defined. Statements the loader does not know are skipped and
// listed in `skipped`; anything malformed (a number that is not one, a face referring to a vertex
// that does not exist, a material never defined, an MTL file or texture that cannot be read)
// throws DrawingModelError naming the file and the line.

#include <map>
#include <string>
#include <vector>

#include "DrawingFrame.h"
#include "ModelTriangle.h"

class DrawingModel {
 public:
  std::vector<ModelTriangle> triangles;
  // For each triangle, the name of its material's texture in `textures`; empty when it has none.
  std::vector<std::string> textureOf;
  // Textures by the path the MTL file gives (relative to the MTL file's folder).
  std::map<std::string, DrawingFrame> textures;
  // "file:line: statement" for each statement that was skipped.
  std::vector<std::string> skipped;

  static DrawingModel load(const std::string& objPath);
};
