// Reading MTL files into materials, each texture read once.

#include "DrawingMtlReader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>

#include "DrawingFilePath.h"
#include "DrawingFileText.h"
#include "DrawingFloatChars.h"
#include "DrawingImageError.h"
#include "DrawingImageFile.h"
#include "DrawingModelError.h"
#include "DrawingObjStatement.h"

namespace {

// The bytes of `path` from a file source; std::nullopt for a file it does not have.
std::optional<std::string> fromSource(const DrawingModelContents::FileSource& files,
                                      const std::string& path) {
  return files ? files(path) : std::nullopt;
}

// A number in an MTL statement that the loader keeps without needing it (Ks, Ns, d): a malformed
// one leaves the default, as statements the loader does not use are passed over.
void optionalNumber(const DrawingObjStatement& statement, size_t i, float& value) {
  if (i >= statement.arguments()) return;
  const std::string_view word = statement.argument(i);
  float read = 0;
  if (DrawingObjStatement::parseNumber(word.data(), word.data() + word.size(), read)) value = read;
}

// The file name of a texture statement: what follows its options (-s 1 1 1, -clamp on, ...),
// spaces included.
std::string textureName(const DrawingObjStatement& statement) {
  static const std::map<std::string_view, size_t> kOptionValues = {
      {"-blendu", 1},  {"-blendv", 1}, {"-boost", 1}, {"-cc", 1},   {"-clamp", 1},
      {"-imfchan", 1}, {"-texres", 1}, {"-bm", 1},    {"-type", 1}, {"-mm", 2},
      {"-o", 3},       {"-s", 3},      {"-t", 3}};
  size_t i = 0;
  while (i < statement.arguments()) {
    const auto option = kOptionValues.find(statement.argument(i));
    if (option == kOptionValues.end()) break;
    ++i;
    // -o, -s and -t take one to three numbers.
    for (size_t taken = 0; taken < option->second && i < statement.arguments(); ++taken) {
      const std::string_view value = statement.argument(i);
      if (option->second == 3 && taken > 0) {
        float number = 0;
        const auto [end, error] =
            DrawingFloatChars::parse(value.data(), value.data() + value.size(), number);
        if (error != std::errc() || end != value.data() + value.size()) break;
      }
      ++i;
    }
  }
  return statement.restFrom(i);
}

// The texture `file` as a frame, from the file source when there is one.
DrawingFrame readTexture(const std::string& file, const DrawingModelContents::FileSource* files) {
  if (files == nullptr) return DrawingFrame::read(file);
  const std::optional<std::string> bytes = fromSource(*files, file);
  if (!bytes) {
    DrawingImageError::reject(file, std::strerror(ENOENT), DrawingError::Code::cannotRead);
  }
  DrawingImagePixels image = DrawingImageFile::decode(*bytes, file);
  return DrawingFrame(image.width, image.height, std::move(image.pixels));
}

}  // namespace

std::string DrawingMtlReader::resolveName(const std::filesystem::path& folder, std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return DrawingFilePath::name((folder / DrawingFilePath::of(name)).lexically_normal());
}

void DrawingMtlReader::load(const std::string& path, const std::string& from, size_t line,
                            MaterialIndex& index, DrawingModelContents& model,
                            const DrawingModelReporter& reporter,
                            const DrawingModelContents::FileSource* files) {
  std::unique_ptr<DrawingFileText> file;
  try {
    file = files != nullptr
               ? std::make_unique<DrawingFileText>(fromSource(*files, path), path, from, line)
               : std::make_unique<DrawingFileText>(path, from, line);
  } catch (const DrawingModelError& error) {
    reporter.warn(from, line, error.reason(), error.code());
    return;
  }
  const std::filesystem::path folder = DrawingFilePath::of(path).parent_path();
  size_t current = SIZE_MAX;
  DrawingObjStatement::forEach(file->view(), path, [&](const DrawingObjStatement& statement) {
    const std::string_view keyword = statement.keyword();
    if (keyword == "newmtl") {
      if (statement.arguments() == 0) {
        reporter.warn(path, statement.line(), "'newmtl' needs 1 values");
      }
      const std::string name = statement.rest();
      const auto [found, added] = index.emplace(name, model.materials.size());
      if (added) model.materials.emplace_back();
      current = found->second;
      // A material defined again starts afresh.
      model.materials[current] = DrawingModelContents::Material();
      model.materials[current].name = name;
    } else if (current == SIZE_MAX) {
      reporter.warn(path, statement.line(), "'" + std::string(keyword) + "' before any 'newmtl'");
    } else if (keyword == "Kd") {
      // "Kd r" alone stands for a grey: green and blue as red.
      statement.needArguments(1);
      const float red = statement.number(0);
      if (statement.arguments() == 2) statement.needArguments(3);
      model.materials[current].diffuse =
          statement.arguments() >= 3 ? glm::vec3(red, statement.number(1), statement.number(2))
                                     : glm::vec3(red);
    } else if (keyword == "map_Kd") {
      statement.needArguments(1);
      const std::string texture = resolveName(folder, textureName(statement));
      if (model.textures.count(texture) == 0) {
        try {
          model.textures.emplace(texture, readTexture(texture, files));
        } catch (const DrawingImageError& error) {
          reporter.warn(path, statement.line(),
                        "the texture cannot be read: " + std::string(error.what()), error.code());
          model.materials[current].texture.clear();
          return;
        }
      }
      model.materials[current].texture = texture;
    } else if (keyword == "Ks") {
      DrawingModelContents::Material& material = model.materials[current];
      for (int i = 0; i < 3; ++i) {
        optionalNumber(statement, static_cast<size_t>(i), material.specular[i]);
      }
    } else if (keyword == "Ns") {
      optionalNumber(statement, 0, model.materials[current].shininess);
    } else if (keyword == "d") {
      optionalNumber(statement, 0, model.materials[current].opacity);
    } else if (keyword == "Ka" || keyword == "Ke" || keyword == "Ni" || keyword == "Tr" ||
               keyword == "Tf" || keyword == "illum" || keyword.rfind("map_", 0) == 0 ||
               keyword == "bump" || keyword == "disp" || keyword == "decal" || keyword == "refl") {
      // Known, and not used by the model.
    } else {
      model.skipped.push_back(statement.where() + ": " + std::string(keyword));
    }
  });
}
