#pragma once

// What a loaded model holds (see DrawingModel, which reads it from files): the mesh a renderer
// indexes, the materials, groups and textures, the ModelTriangles, and what loading skipped or
// assumed. The model loader's parts fill it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "DrawingFrame.h"
#include "DrawingModelError.h"
#include "ModelTriangle.h"
#include "TexturePoint.h"

struct DrawingModelContents {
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

  // The files a model loaded from memory names, by the path they resolve to (the referring
  // file's folder joined with the name): their bytes, or std::nullopt when there is no such file.
  using FileSource = std::function<std::optional<std::string>(const std::string& path)>;

  std::vector<glm::vec3> positions;
  std::vector<TexturePoint> texturePoints;
  std::vector<glm::vec3> normals;
  // Each position's colour when the file gives any ("v x y z r g b", 0-1 as the file has it),
  // white where it gives none; empty when the file gives no colours.
  std::vector<glm::vec3> vertexColours;
  std::vector<Corner> corners;  // three a triangle
  // The segments of 'l' statements (a line of n vertices gives n - 1) and the vertices of 'p'
  // statements, as indices into positions.
  std::vector<std::array<int32_t, 2>> lines;
  std::vector<int32_t> points;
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
  // A DrawingModelError for each thing the loader assumed where a file named what is not there
  // or left something out (what() is "file:line: reason"; code() cannotRead for an MTL file or
  // texture that cannot be read, malformed otherwise): an undefined material (drawn white), an
  // MTL file or texture that cannot be read (the triangles keep their colour), a malformed
  // texture point or normal, or a face's reference to one that does not exist (none used:
  // (0, 0), or -1 in the mesh). With Options::strict the first is thrown instead.
  std::vector<DrawingModelError> warnings;
};
