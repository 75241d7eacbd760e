#pragma once

// A 3D model read from a Wavefront OBJ file and the MTL material files it names, in two forms:
//
// - the mesh a renderer indexes: positions, texture points and normals as the file lists them,
//   three corners a triangle (each corner's position, texture point and normal index), a material
//   index a triangle, the materials, and the objects and groups with their triangle ranges;
// - `triangles`: each triangle as a ModelTriangle with its vertices, its texture points (the OBJ's
//   0-1 coordinates, (0, 0) where a corner has none) and a Colour named after its material, from
//   the material's diffuse colour Kd scaled to 0-255; with `textureOf` naming its texture.
//
// Faces of more than three corners are split into a fan when convex, by ear clipping when
// concave. Corners take every form: v, v/vt, v//vn, v/vt/vn, with indices counted from 1 or,
// when negative, back from the last one defined. Statements the loader does not know are skipped
// and listed in `skipped`. Where a file names what is not there or leaves something out, the
// loader assumes what the format allows and lists it in `warnings` (Options::strict makes each
// one a DrawingModelError); geometry it cannot read (a coordinate that is not a number, a face
// referring to a vertex that does not exist) throws DrawingModelError naming the file and the
// line. Textures (map_Kd) are read through DrawingFrame::read.

#include <string>
#include <string_view>

#include "DrawingModelContents.h"

class DrawingModel : public DrawingModelContents {
 public:
  struct Options {
    // Also build `triangles` and `textureOf` (the mesh is always built).
    bool triangles = true;
    // 2 or more: a large file (4 MiB or more) is read in two parts, the second on a thread of
    // its own; the result, and every message, are those of reading it on one thread.
    unsigned threads = 1;
    // Each warning (see `warnings`) is a DrawingModelError instead.
    bool strict = false;
  };

  static DrawingModel load(const std::string& objPath);
  static DrawingModel load(const std::string& objPath, const Options& options);

  // The same loading from an OBJ text in memory, named `objPath` (for messages, and as the folder
  // its MTL files and textures resolve against), with `files` answering for those: no file is
  // opened. Textures are decoded from the bytes `files` gives.
  static DrawingModel loadText(const std::string& objText, const std::string& objPath,
                               const FileSource& files);
  static DrawingModel loadText(const std::string& objText, const std::string& objPath,
                               const FileSource& files, const Options& options);

 private:
  static DrawingModel read(std::string_view text, const std::string& objPath,
                           const Options& options, const FileSource* files);
};
