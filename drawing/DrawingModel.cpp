#include "DrawingModel.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <utility>

#include "DrawingImageError.h"
#include "DrawingModelError.h"

namespace {

struct Material {
  Colour colour;
  std::string texture;
};

std::string readText(const std::string& path, const std::string& from, size_t line) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const std::string reason = std::strerror(errno);
    if (from.empty()) throw DrawingModelError(path, 0, reason);
    throw DrawingModelError(from, line, "cannot read " + path + ": " + reason);
  }
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

// One statement: its keyword and the words after it, read from a line with the comment removed.
class Statement {
 public:
  // `words` is storage the caller reuses from line to line, so reading a line allocates nothing.
  Statement(std::string_view line, const std::string& file, size_t number,
            std::vector<std::string_view>& words)
      : file_(file), number_(number), words_(words) {
    words_.clear();
    const size_t hash = line.find('#');
    if (hash != std::string_view::npos) line = line.substr(0, hash);
    size_t at = 0;
    while (at < line.size()) {
      while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) ++at;
      const size_t start = at;
      while (at < line.size() && !std::isspace(static_cast<unsigned char>(line[at]))) ++at;
      if (at > start) words_.push_back(line.substr(start, at - start));
    }
  }

  bool empty() const { return words_.empty(); }
  std::string_view keyword() const { return words_[0]; }
  size_t arguments() const { return words_.size() - 1; }
  std::string_view argument(size_t i) const { return words_[i + 1]; }
  // The rest of the line after the keyword, for names that may contain spaces.
  std::string rest() const {
    std::string text;
    for (size_t i = 1; i < words_.size(); ++i) {
      if (i > 1) text += ' ';
      text += words_[i];
    }
    return text;
  }

  float number(size_t i) const {
    const std::string_view word = argument(i);
    float value = 0;
    // from_chars takes no sign "+"; OBJ writers seldom write one, but it is a number.
    const size_t skip = !word.empty() && word[0] == '+' ? 1 : 0;
    const auto [end, error] = std::from_chars(word.data() + skip, word.data() + word.size(), value);
    if (word.size() == skip || error != std::errc() || end != word.data() + word.size() ||
        !std::isfinite(value)) {
      fail("'" + std::string(word) + "' is not a number");
    }
    return value;
  }
  void needArguments(size_t least) const {
    if (arguments() < least) {
      fail("'" + std::string(keyword()) + "' needs " + std::to_string(least) + " values");
    }
  }
  [[noreturn]] void fail(const std::string& reason) const {
    throw DrawingModelError(file_, number_, reason);
  }
  std::string where() const { return file_ + ":" + std::to_string(number_); }
  size_t line() const { return number_; }

 private:
  const std::string& file_;
  size_t number_;
  std::vector<std::string_view>& words_;
};

template <typename Each>
void forEachStatement(const std::string& text, const std::string& file, Each each) {
  size_t number = 0;
  std::vector<std::string_view> words;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number;
    const Statement statement(line, file, number, words);
    if (!statement.empty()) each(statement);
    start = end + 1;
  }
}

// An OBJ index (from 1, or negative from the end) as a position in a list of `count`.
size_t resolveIndex(const Statement& statement, std::string_view word, size_t count,
                    const char* what) {
  long long index = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), index);
  if (word.empty() || error != std::errc() || end != word.data() + word.size()) {
    statement.fail("'" + std::string(word) + "' is not a " + what + " index");
  }
  const long long resolved = index < 0 ? static_cast<long long>(count) + index : index - 1;
  if (index == 0 || resolved < 0 || resolved >= static_cast<long long>(count)) {
    statement.fail("the face refers to " + std::string(what) + " " + std::string(word) + ", but " +
                   std::to_string(count) + " are defined");
  }
  return static_cast<size_t>(resolved);
}

void loadMaterials(const std::string& path, const std::string& from, size_t line,
                   std::map<std::string, Material>& materials, DrawingModel& model) {
  const std::string text = readText(path, from, line);
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  Material* current = nullptr;
  forEachStatement(text, path, [&](const Statement& statement) {
    const std::string_view keyword = statement.keyword();
    if (keyword == "newmtl") {
      statement.needArguments(1);
      const std::string name = statement.rest();
      current = &materials[name];
      current->colour = Colour(name, 255, 255, 255);
    } else if (current == nullptr) {
      statement.fail("'" + std::string(keyword) + "' before any 'newmtl'");
    } else if (keyword == "Kd") {
      statement.needArguments(3);
      const auto channel = [&](size_t i) {
        return static_cast<int32_t>(std::lround(statement.number(i) * 255.0f));
      };
      current->colour.red = channel(0);
      current->colour.green = channel(1);
      current->colour.blue = channel(2);
    } else if (keyword == "map_Kd") {
      statement.needArguments(1);
      // Options (-s, -o ...) come first; the file name is the last word.
      const std::string name(statement.argument(statement.arguments() - 1));
      if (model.textures.count(name) == 0) {
        try {
          model.textures.emplace(name, DrawingFrame::read((folder / name).string()));
        } catch (const DrawingImageError& error) {
          statement.fail("the texture cannot be read: " + std::string(error.what()));
        }
      }
      current->texture = name;
    } else if (keyword == "Ka" || keyword == "Ks" || keyword == "Ke" || keyword == "Ns" ||
               keyword == "Ni" || keyword == "d" || keyword == "Tr" || keyword == "Tf" ||
               keyword == "illum" || keyword.rfind("map_", 0) == 0 || keyword == "bump" ||
               keyword == "disp" || keyword == "decal" || keyword == "refl") {
      // Known, and not used by a model triangle.
    } else {
      model.skipped.push_back(statement.where() + ": " + std::string(keyword));
    }
  });
}

}  // namespace

DrawingModel DrawingModel::load(const std::string& objPath) {
  DrawingModel model;
  const std::string text = readText(objPath, "", 0);
  const std::filesystem::path folder = std::filesystem::path(objPath).parent_path();
  // A face line is seldom shorter than about 20 bytes: room for the triangles of most files
  // without regrowing (and moving) the list many times over.
  model.triangles.reserve(text.size() / 40);
  model.textureOf.reserve(text.size() / 40);
  std::vector<glm::vec3> positions;
  std::vector<TexturePoint> texturePoints;
  size_t normals = 0;
  std::map<std::string, Material> materials;
  const Material plain{Colour(255, 255, 255), ""};
  const Material* material = &plain;
  std::string materialName;
  std::vector<std::pair<glm::vec3, TexturePoint>> corners;

  forEachStatement(text, objPath, [&](const Statement& statement) {
    const std::string_view keyword = statement.keyword();
    if (keyword == "v") {
      statement.needArguments(3);
      positions.emplace_back(statement.number(0), statement.number(1), statement.number(2));
    } else if (keyword == "vt") {
      statement.needArguments(1);
      texturePoints.emplace_back(statement.number(0),
                                 statement.arguments() > 1 ? statement.number(1) : 0.0f);
    } else if (keyword == "vn") {
      statement.needArguments(3);
      for (size_t i = 0; i < 3; ++i) statement.number(i);
      ++normals;
    } else if (keyword == "f") {
      statement.needArguments(3);
      corners.clear();
      for (size_t i = 0; i < statement.arguments(); ++i) {
        const std::string_view corner = statement.argument(i);
        const size_t slash = corner.find('/');
        const std::string_view v = corner.substr(0, slash);
        std::string_view vt, vn;
        if (slash != std::string_view::npos) {
          const std::string_view after = corner.substr(slash + 1);
          const size_t second = after.find('/');
          vt = after.substr(0, second);
          if (second != std::string_view::npos) vn = after.substr(second + 1);
        }
        const glm::vec3 position =
            positions[resolveIndex(statement, v, positions.size(), "vertex")];
        TexturePoint texture;
        if (!vt.empty()) {
          texture =
              texturePoints[resolveIndex(statement, vt, texturePoints.size(), "texture point")];
        }
        if (!vn.empty()) resolveIndex(statement, vn, normals, "normal");
        corners.emplace_back(position, texture);
      }
      for (size_t i = 2; i < corners.size(); ++i) {
        ModelTriangle& triangle = model.triangles.emplace_back(
            corners[0].first, corners[i - 1].first, corners[i].first, material->colour);
        triangle.texturePoints = {corners[0].second, corners[i - 1].second, corners[i].second};
        model.textureOf.push_back(material->texture);
      }
    } else if (keyword == "mtllib") {
      statement.needArguments(1);
      for (size_t i = 0; i < statement.arguments(); ++i) {
        loadMaterials((folder / std::string(statement.argument(i))).string(), objPath,
                      statement.line(), materials, model);
      }
    } else if (keyword == "usemtl") {
      statement.needArguments(1);
      materialName = statement.rest();
      const auto found = materials.find(materialName);
      if (found == materials.end()) {
        statement.fail("the material '" + materialName + "' is not defined");
      }
      material = &found->second;
    } else if (keyword == "o" || keyword == "g" || keyword == "s" || keyword == "l" ||
               keyword == "p") {
      // Objects, groups, smoothing groups, lines and points: nothing for triangles.
    } else {
      model.skipped.push_back(statement.where() + ": " + std::string(keyword));
    }
  });
  return model;
}
