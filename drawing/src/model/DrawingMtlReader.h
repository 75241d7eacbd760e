#pragma once

// Reads an MTL file into a model's materials (diffuse colour, texture, specular colour,
// shininess, opacity), reading each texture it names once. A file or texture that cannot be read
// is a warning (or, loading strictly, the error); statements it does not know are listed in the
// model's `skipped`.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "DrawingModelContents.h"
#include "DrawingModelReporter.h"

class DrawingMtlReader {
 public:
  // The materials read so far, by name, as indices into the model's list.
  using MaterialIndex = std::map<std::string, size_t>;

  // `from` and `line` are the OBJ file and its mtllib line; `files`, when loading from memory,
  // gives the bytes of the file and its textures.
  static void load(const std::string& path, const std::string& from, size_t line,
                   MaterialIndex& index, DrawingModelContents& model,
                   const DrawingModelReporter& reporter,
                   const DrawingModelContents::FileSource* files);

  // The file a name in an MTL or OBJ file refers to: relative to the referring file's folder
  // unless absolute, with "\\" read as a separator (files written on Windows).
  static std::string resolveName(const std::filesystem::path& folder, std::string name);
};
