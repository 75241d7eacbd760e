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

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "DrawingFrame.h"
#include "ModelTriangle.h"
#include "TexturePoint.h"

class DrawingModel {
 public:
  // One corner of a triangle: indices into positions, texturePoints and normals; -1 where the
  // face gives no texture point or normal.
  struct Corner {
    int32_t position;
    int32_t texturePoint;
    int32_t normal;
  };
  struct Material {
    std::string name;
    glm::vec3 diffuse{1.0f};   // Kd, 0-1 as the file gives it
    glm::vec3 specular{0.0f};  // Ks
    float shininess = 0;       // Ns
    float opacity = 1;         // d
    std::string texture;       // map_Kd as a key of `textures`; empty when it has none
  };
  // An object (o) or group (g) statement and the triangles after it, up to the next one.
  struct Group {
    std::string name;
    size_t firstTriangle = 0;
    size_t triangleCount = 0;
  };
  struct Options {
    // Also build `triangles` and `textureOf` (the mesh is always built).
    bool triangles = true;
    // 2 or more: a large file (4 MiB or more) is read in two parts, the second on a thread of
    // its own; the result, and every message, are those of reading it on one thread.
    unsigned threads = 1;
    // Each warning (see `warnings`) is a DrawingModelError instead.
    bool strict = false;
  };

  std::vector<glm::vec3> positions;
  std::vector<TexturePoint> texturePoints;
  std::vector<glm::vec3> normals;
  std::vector<Corner> corners;      // three a triangle
  std::vector<int32_t> materialOf;  // a triangle's index in `materials`; -1 before any usemtl
  std::vector<Material> materials;  // in the order the MTL files define them
  std::vector<Group> groups;        // with a nameless one first when faces precede any o or g

  std::vector<ModelTriangle> triangles;
  // For each triangle, the name of its material's texture in `textures`; empty when it has none.
  std::vector<std::string> textureOf;
  // Textures by the path the MTL file gives (relative to the MTL file's folder).
  std::map<std::string, DrawingFrame> textures;
  // "file:line: statement" for each statement that was skipped.
  std::vector<std::string> skipped;
  // "file:line: reason" for each thing the loader assumed where a file named what is not there
  // or left something out: an undefined material (drawn white), an MTL file or texture that
  // cannot be read (the triangles keep their colour), a malformed texture point or normal, or a
  // face's reference to one that does not exist (none used: (0, 0), or -1 in the mesh).
  std::vector<std::string> warnings;

  static DrawingModel load(const std::string& objPath);
  static DrawingModel load(const std::string& objPath, const Options& options);

  // The files a model loaded from memory names, by the path they resolve to (the referring
  // file's folder joined with the name): their bytes, or std::nullopt when there is no such file.
  using FileSource = std::function<std::optional<std::string>(const std::string& path)>;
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
