#include "DrawingModel.h"

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <thread>
#include <utility>

#include "DrawingFilePath.h"
#include "DrawingFileText.h"
#include "DrawingImageError.h"
#include "DrawingImageFile.h"
#include "DrawingModelError.h"

namespace {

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
  std::string rest() const { return restFrom(0); }
  // The words from argument `first` on, joined by single spaces.
  std::string restFrom(size_t first) const {
    std::string text;
    for (size_t i = first + 1; i < words_.size(); ++i) {
      if (i > first + 1) text += ' ';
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
void forEachStatement(std::string_view text, const std::string& file, Each each) {
  size_t number = 0;
  std::vector<std::string_view> words;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number;
    const Statement statement(line, file, number, words);
    if (!statement.empty()) each(statement);
    start = end + 1;
  }
}

// What the loader assumed where a file left something out or named what is not there: a warning
// "file:line: reason" in the model's list, or, when loading strictly, the error it stands for.
class Reporter {
 public:
  Reporter(std::vector<std::string>& warnings, bool strict)
      : warnings_(warnings), strict_(strict) {}
  void warn(const std::string& file, size_t line, const std::string& reason) const {
    if (strict_) throw DrawingModelError(file, line, reason);
    warnings_.push_back(line == 0 ? file + ": " + reason
                                  : file + ":" + std::to_string(line) + ": " + reason);
  }
  bool strict() const { return strict_; }

 private:
  std::vector<std::string>& warnings_;
  bool strict_;
};

// The materials of the MTL files, by name, as indices into the model's list.
using MaterialIndex = std::map<std::string, size_t>;

// A number in an MTL statement that the loader keeps without needing it (Ks, Ns, d): a malformed
// one leaves the default, as statements the loader does not use are passed over.
bool optionalNumber(const Statement& statement, size_t i, float& value) {
  if (i >= statement.arguments()) return false;
  try {
    value = statement.number(i);
    return true;
  } catch (const DrawingModelError&) {
    return false;
  }
}

// The file a name in an MTL or OBJ file refers to: relative to the referring file's folder unless
// absolute, with "\\" read as a separator (files written on Windows).
std::string resolveName(const std::filesystem::path& folder, std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return DrawingFilePath::name((folder / DrawingFilePath::of(name)).lexically_normal());
}

// The file name of a texture statement: what follows its options (-s 1 1 1, -clamp on, ...),
// spaces included.
std::string textureName(const Statement& statement) {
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
            std::from_chars(value.data(), value.data() + value.size(), number);
        if (error != std::errc() || end != value.data() + value.size()) break;
      }
      ++i;
    }
  }
  return statement.restFrom(i);
}

void loadMaterials(const std::string& path, const std::string& from, size_t line,
                   MaterialIndex& index, DrawingModel& model, const Reporter& reporter,
                   const DrawingModel::FileSource* files) {
  std::unique_ptr<DrawingFileText> file;
  try {
    file = files != nullptr ? std::make_unique<DrawingFileText>(
                                  *files ? (*files)(path) : std::nullopt, path, from, line)
                            : std::make_unique<DrawingFileText>(path, from, line);
  } catch (const DrawingModelError& error) {
    reporter.warn(from, line, error.reason());
    return;
  }
  const std::string_view text = file->view();
  const std::filesystem::path folder = DrawingFilePath::of(path).parent_path();
  size_t current = SIZE_MAX;
  forEachStatement(text, path, [&](const Statement& statement) {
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
      model.materials[current] = DrawingModel::Material();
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
      const std::string file = resolveName(folder, textureName(statement));
      if (model.textures.count(file) == 0) {
        try {
          if (files != nullptr) {
            const std::optional<std::string> bytes = *files ? (*files)(file) : std::nullopt;
            if (!bytes) {
              DrawingImageError::reject(file, std::strerror(ENOENT),
                                        DrawingError::Code::cannotRead);
            }
            DrawingImagePixels image = DrawingImageFile::decode(*bytes, file);
            model.textures.emplace(
                file, DrawingFrame(image.width, image.height, std::move(image.pixels)));
          } else {
            model.textures.emplace(file, DrawingFrame::read(file));
          }
        } catch (const DrawingImageError& error) {
          reporter.warn(path, statement.line(),
                        "the texture cannot be read: " + std::string(error.what()));
          model.materials[current].texture.clear();
          return;
        }
      }
      model.materials[current].texture = file;
    } else if (keyword == "Ks") {
      DrawingModel::Material& material = model.materials[current];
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

// Files smaller than this are read on one thread whatever the options say: a thread's start
// costs more than it saves.
constexpr size_t kParallelFrom = size_t{4} << 20;

// Character classes of the geometry reader: blanks between words, and what ends a line's words
// (its newline, or a comment's "#").
enum CharClass : uint8_t { kWordChar = 0, kBlank = 1, kLineStop = 2 };
struct CharClasses {
  std::array<uint8_t, 256> of{};
  constexpr CharClasses() {
    for (const char c : {' ', '\t', '\r', '\v', '\f'}) of[static_cast<unsigned char>(c)] = kBlank;
    of['\n'] = kLineStop;
    of['#'] = kLineStop;
  }
};
constexpr CharClasses kClasses;
inline uint8_t classOf(char c) {
  return kClasses.of[static_cast<unsigned char>(c)];
}

// The keyword a line starts with, when it is one of the geometry statements: 'v', 't' (vt),
// 'n' (vn) or 'f'; 0 otherwise. `at` moves past it.
char geometryKeyword(const char*& at, const char* end) {
  while (at < end && classOf(*at) == kBlank) ++at;
  if (end - at < 2) return 0;
  if ((at[0] == 'v' || at[0] == 'f') && classOf(at[1]) == kBlank) {
    return *at++;
  }
  if (at[0] == 'v' && (at[1] == 't' || at[1] == 'n') && end - at >= 3 && classOf(at[2]) == kBlank) {
    const char keyword = at[1];
    at += 2;
    return keyword;
  }
  return 0;
}

// Where the geometry reader puts what it reads: the model's own lists, or a chunk's.
struct MeshLists {
  std::vector<glm::vec3>& positions;
  std::vector<TexturePoint>& texturePoints;
  std::vector<glm::vec3>& normals;
  std::vector<DrawingModel::Corner>& corners;
  std::vector<int32_t>& materialOf;
};

// Thrown by a reader of a later chunk for anything it leaves to the serial reader.
struct LeaveToSerial {};

// The geometry statements (v, vt, vn, f), which are nearly all of a large file, read straight
// from the text: each reader starts after its keyword, reads up to the line's newline or comment
// and returns where it stopped; with the same rules and messages as the general path (Statement),
// which reads every other statement.
class GeometryReader {
 public:
  GeometryReader(const MeshLists& lists, const std::string& file, const char* end,
                 const Reporter* reporter)
      : model_(lists), file_(file), end_(end), reporter_(reporter) {}

  // Faces of more than three corners, as (first triangle, corners): split into a fan as they are
  // read, and looked at again once every position is known (see triangulatePolygon).
  const std::vector<std::pair<size_t, size_t>>& polygons() const { return polygons_; }

  // For a chunk that does not start the file: the values before it are not known yet, so an
  // index beyond this chunk's own is taken as it stands, and what it needs of the values before
  // the chunk is kept in `need` (position, texture point, normal) to be checked once they are
  // known. Anything else unusual (a negative index, a malformed statement) throws LeaveToSerial.
  void deferChecks(std::array<long long, 3>* need) { need_ = need; }

  void setLine(size_t number) { line_ = number; }

  // Reads the line starting at `lineStart` when it is a geometry statement (v, vt, vn, f):
  // where the reading stopped, or nullptr for any other statement, left to the caller.
  const char* statement(const char* lineStart, int32_t material) {
    const char* at = lineStart;
    switch (geometryKeyword(at, end_)) {
      case 'v':
        return position(at);
      case 't':
        return texturePoint(at);
      case 'n':
        return normal(at);
      case 'f':
        return face(at, material);
      default:
        return nullptr;
    }
  }

  // Vertex position: three numbers (more are allowed and ignored, as some exporters append a
  // colour).
  const char* position(const char* at) {
    float xyz[3];
    for (float& value : xyz) {
      if (!nextWord(at)) fail("'v' needs 3 values");
      value = number();
    }
    model_.positions.emplace_back(xyz[0], xyz[1], xyz[2]);
    return skipWords(at);
  }
  // A texture point: one number or two (more are ignored). A malformed one is a warning, and
  // stands as (0, 0).
  const char* texturePoint(const char* at) {
    try {
      if (!nextWord(at)) fail("'vt' needs 1 values");
      const float u = number();
      const float v = nextWord(at) ? number() : 0.0f;
      model_.texturePoints.emplace_back(u, v);
    } catch (const DrawingModelError& error) {
      tolerate(error);
      model_.texturePoints.emplace_back(0.0f, 0.0f);
    }
    return skipWords(at);
  }
  // A normal: three numbers. A malformed one is a warning, and no corner uses it: corners that
  // name it get -1, for the renderer to compute a normal.
  const char* normal(const char* at) {
    try {
      float xyz[3];
      for (float& value : xyz) {
        if (!nextWord(at)) fail("'vn' needs 3 values");
        value = number();
      }
      model_.normals.emplace_back(xyz[0], xyz[1], xyz[2]);
    } catch (const DrawingModelError& error) {
      tolerate(error);
      badNormals_.push_back(static_cast<int32_t>(model_.normals.size()));
      model_.normals.emplace_back(0.0f, 0.0f, 0.0f);
    }
    return skipWords(at);
  }
  // A face: its corners, made into a fan of triangles from the first as they are read.
  const char* face(const char* at, int32_t material) {
    size_t count = 0;
    DrawingModel::Corner first{}, previous{};
    for (;; ++count) {
      while (at < end_ && classOf(*at) == kBlank) ++at;
      if (at == end_ || classOf(*at) == kLineStop) break;
      DrawingModel::Corner corner{-1, -1, -1};
      word_ = at;
      if (!quickCorner(at, corner)) {
        while (at < end_ && classOf(*at) == kWordChar) ++at;
        wordEnd_ = at;
        corner = generalCorner();
      }
      if (!badNormals_.empty() &&
          std::binary_search(badNormals_.begin(), badNormals_.end(), corner.normal)) {
        corner.normal = -1;
      }
      if (count == 0) {
        first = corner;
      } else if (count >= 2) {
        model_.corners.push_back(first);
        model_.corners.push_back(previous);
        model_.corners.push_back(corner);
        model_.materialOf.push_back(material);
      }
      previous = corner;
    }
    if (count < 3) fail("'f' needs 3 values");
    if (count > 3) polygons_.emplace_back(model_.materialOf.size() - (count - 2), count);
    return at;
  }

 private:
  // Moves to the next word; false when the line has no more.
  bool nextWord(const char*& at) {
    while (at < end_ && classOf(*at) == kBlank) ++at;
    if (at == end_ || classOf(*at) == kLineStop) return false;
    word_ = at;
    while (at < end_ && classOf(*at) == kWordChar) ++at;
    wordEnd_ = at;
    return true;
  }
  const char* skipWords(const char* at) {
    while (at < end_ && classOf(*at) != kLineStop) ++at;
    return at;
  }
  float number() const {
    const char* start = word_ + (*word_ == '+' ? 1 : 0);
    float value = 0;
    const auto [stop, error] = std::from_chars(start, wordEnd_, value);
    if (start == wordEnd_ || error != std::errc() || stop != wordEnd_ || !std::isfinite(value)) {
      fail("'" + std::string(word_, wordEnd_) + "' is not a number");
    }
    return value;
  }
  // A well-formed corner (v, v/vt, v//vn or v/vt/vn with indices that exist) read digit by
  // digit from `at`; false for anything else, which goes the general way to be named.
  bool quickCorner(const char*& at, DrawingModel::Corner& corner) const {
    if (!quickIndex(at, model_.positions.size(), 0, corner.position)) return false;
    if (at < end_ && *at == '/') {
      ++at;
      if (at < end_ && *at != '/' && classOf(*at) == kWordChar &&
          !quickIndex(at, model_.texturePoints.size(), 1, corner.texturePoint)) {
        return false;
      }
      if (at < end_ && *at == '/') {
        ++at;
        if (at < end_ && classOf(*at) == kWordChar &&
            !quickIndex(at, model_.normals.size(), 2, corner.normal)) {
          return false;
        }
      }
    }
    return at == end_ || classOf(*at) != kWordChar;
  }
  // An index of 1 to 9 digits, perhaps negative, that resolves within `count`, ended by a slash
  // or the end of the word.
  bool quickIndex(const char*& at, size_t count, size_t list, int32_t& resolved) const {
    const bool negative = at < end_ && *at == '-';
    const char* digits = at + (negative ? 1 : 0);
    const char* stop = digits;
    long long value = 0;
    while (stop < end_ && stop - digits < 9 && static_cast<unsigned>(*stop - '0') < 10) {
      value = value * 10 + (*stop - '0');
      ++stop;
    }
    if (stop == digits || value == 0 ||
        (stop < end_ && *stop != '/' && classOf(*stop) == kWordChar)) {
      return false;
    }
    if (need_ != nullptr) {
      if (negative) return false;
      long long& needed = (*need_)[list];
      needed = std::max(needed, value - static_cast<long long>(count));
      resolved = static_cast<int32_t>(value - 1);
      at = stop;
      return true;
    }
    const long long index = negative ? static_cast<long long>(count) - value : value - 1;
    if (index < 0 || index >= static_cast<long long>(count)) return false;
    resolved = static_cast<int32_t>(index);
    at = stop;
    return true;
  }
  DrawingModel::Corner generalCorner() const {
    if (need_ != nullptr) throw LeaveToSerial();
    const std::string_view word(word_, static_cast<size_t>(wordEnd_ - word_));
    const size_t slash = word.find('/');
    DrawingModel::Corner corner{resolve(word.substr(0, slash), model_.positions.size(), "vertex"),
                                -1, -1};
    if (slash != std::string_view::npos) {
      const std::string_view after = word.substr(slash + 1);
      const size_t second = after.find('/');
      const std::string_view texture = after.substr(0, second);
      if (!texture.empty()) {
        corner.texturePoint = resolve(texture, model_.texturePoints.size(), "texture point", true);
      }
      if (second != std::string_view::npos && second + 1 < after.size()) {
        corner.normal = resolve(after.substr(second + 1), model_.normals.size(), "normal", true);
      }
    }
    return corner;
  }
  // An OBJ index (from 1, or negative from the end) as a position in a list of `count`.
  // With `tolerated`, a reference past the list is a warning and resolves to -1 (none).
  int32_t resolve(std::string_view word, size_t count, const char* what,
                  bool tolerated = false) const {
    long long index = 0;
    const auto [stop, error] = std::from_chars(word.data(), word.data() + word.size(), index);
    if (word.empty() || error != std::errc() || stop != word.data() + word.size()) {
      fail("'" + std::string(word) + "' is not a " + what + " index");
    }
    const long long resolved = index < 0 ? static_cast<long long>(count) + index : index - 1;
    if (index == 0 || resolved < 0 || resolved >= static_cast<long long>(count) ||
        resolved > INT32_MAX) {
      if (tolerated && need_ == nullptr && reporter_ != nullptr && !reporter_->strict()) {
        reporter_->warn(file_, line_,
                        "the face refers to " + std::string(what) + " " + std::string(word) +
                            ", but " + std::to_string(count) + " are defined");
        return -1;
      }
      fail("the face refers to " + std::string(what) + " " + std::string(word) + ", but " +
           std::to_string(count) + " are defined");
    }
    return static_cast<int32_t>(resolved);
  }
  [[noreturn]] void fail(const std::string& reason) const {
    if (need_ != nullptr) throw LeaveToSerial();
    throw DrawingModelError(file_, line_, reason);
  }
  // A malformed texture point or normal: a warning, or the error itself when loading strictly.
  void tolerate(const DrawingModelError& error) const {
    if (reporter_ == nullptr) throw error;
    reporter_->warn(file_, line_, error.reason());
  }

  MeshLists model_;
  std::array<long long, 3>* need_ = nullptr;
  const std::string& file_;
  size_t line_ = 0;
  const char* end_;
  const Reporter* reporter_;
  std::vector<int32_t> badNormals_;  // indices of malformed normals, ascending
  std::vector<std::pair<size_t, size_t>> polygons_;
  const char* word_ = nullptr;
  const char* wordEnd_ = nullptr;
};

// A face of more than three corners was split into a fan from its first corner, right for a
// convex face; a concave one is split again here by ear clipping (in the plane the face mostly
// lies in), which gives as many triangles, so every range over triangles stays as it was.
void triangulatePolygon(DrawingModel& model, size_t firstTriangle, size_t count) {
  DrawingModel::Corner* triangles = &model.corners[3 * firstTriangle];
  // The fan (c0, c1, c2), (c0, c2, c3), ... gives back the corners in order.
  std::vector<DrawingModel::Corner> corners = {triangles[0], triangles[1]};
  for (size_t t = 0; t + 2 < count; ++t) corners.push_back(triangles[3 * t + 2]);
  std::vector<glm::vec3> points;
  points.reserve(count);
  for (const DrawingModel::Corner& corner : corners) {
    points.push_back(model.positions[static_cast<size_t>(corner.position)]);
  }
  // Newell's normal; the plane is the one across its largest component.
  glm::vec3 normal(0.0f);
  for (size_t i = 0; i < count; ++i) {
    const glm::vec3& a = points[i];
    const glm::vec3& b = points[(i + 1) % count];
    normal +=
        glm::vec3((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
  }
  const glm::vec3 size(std::fabs(normal.x), std::fabs(normal.y), std::fabs(normal.z));
  const int drop = size.x >= size.y && size.x >= size.z ? 0 : (size.y >= size.z ? 1 : 2);
  const float sign = normal[drop] < 0 ? -1.0f : 1.0f;
  std::vector<std::pair<float, float>> flat;
  flat.reserve(count);
  for (const glm::vec3& point : points) {
    flat.emplace_back(point[(drop + 1) % 3], point[(drop + 2) % 3]);
  }
  // Twice the signed area of (a, b, c) in the face's own turning sense: positive where it turns
  // the way the face does.
  const auto turn = [&](size_t a, size_t b, size_t c) {
    return sign * ((flat[b].first - flat[a].first) * (flat[c].second - flat[a].second) -
                   (flat[b].second - flat[a].second) * (flat[c].first - flat[a].first));
  };
  bool convex = true;
  for (size_t i = 0; i < count && convex; ++i) {
    convex = turn(i, (i + 1) % count, (i + 2) % count) >= 0;
  }
  if (convex) return;
  std::vector<size_t> left(count);
  for (size_t i = 0; i < count; ++i) left[i] = i;
  size_t written = 0;
  const auto emit = [&](size_t a, size_t b, size_t c) {
    triangles[3 * written] = corners[a];
    triangles[3 * written + 1] = corners[b];
    triangles[3 * written + 2] = corners[c];
    ++written;
  };
  while (left.size() > 3) {
    const size_t n = left.size();
    size_t ear = n;
    for (size_t i = 0; i < n && ear == n; ++i) {
      const size_t a = left[(i + n - 1) % n], b = left[i], c = left[(i + 1) % n];
      if (turn(a, b, c) <= 0) continue;
      bool empty = true;
      for (size_t j = 0; j < n && empty; ++j) {
        const size_t p = left[j];
        if (p == a || p == b || p == c) continue;
        empty = !(turn(a, b, p) >= 0 && turn(b, c, p) >= 0 && turn(c, a, p) >= 0);
      }
      if (empty) ear = i;
    }
    // A face that crosses itself may have no ear: its next corner is cut off all the same.
    if (ear == n) ear = 0;
    emit(left[(ear + n - 1) % n], left[ear], left[(ear + 1) % n]);
    left.erase(left.begin() + static_cast<std::ptrdiff_t>(ear));
  }
  emit(left[0], left[1], left[2]);
}

// Asks the kernel to back a large list's memory with huge pages before it is first written:
// a million-triangle model touches hundreds of megabytes, and faulting them in 4 KiB at a time
// costs more than building the triangles. Advice only: nothing changes where it is not taken.
template <typename T>
void reserveLarge(std::vector<T>& list, size_t count) {
  list.reserve(count);
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  auto* base = reinterpret_cast<char*>(list.data());
  const uintptr_t misalignment = reinterpret_cast<uintptr_t>(base) % kHuge;
  const size_t skip = misalignment == 0 ? 0 : kHuge - misalignment;
  const size_t bytes = count * sizeof(T);
#ifdef MADV_HUGEPAGE
  if (bytes > skip + kHuge) {
    madvise(base + skip, (bytes - skip) / kHuge * kHuge, MADV_HUGEPAGE);
  }
#else
  (void)skip;
  (void)bytes;
#endif
}

// The triangles as ModelTriangles, from the mesh.
void buildTriangles(DrawingModel& model) {
  std::vector<Colour> colours;
  colours.reserve(model.materials.size());
  for (const DrawingModel::Material& material : model.materials) {
    // Kd is 0-1; values outside it are clamped before scaling to the Colour's 0-255.
    const auto channel = [](float value) {
      return static_cast<int32_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
    };
    colours.emplace_back(material.name, channel(material.diffuse.x), channel(material.diffuse.y),
                         channel(material.diffuse.z));
  }
  const Colour plain(255, 255, 255);
  const std::string none;
  const size_t count = model.materialOf.size();
  reserveLarge(model.triangles, count);
  reserveLarge(model.textureOf, count);
  const auto texturePoint = [&model](int32_t index) {
    return index < 0 ? TexturePoint() : model.texturePoints[static_cast<size_t>(index)];
  };
  for (size_t t = 0; t < count; ++t) {
    const DrawingModel::Corner* corner = &model.corners[3 * t];
    const int32_t material = model.materialOf[t];
    ModelTriangle& triangle =
        model.triangles.emplace_back(model.positions[static_cast<size_t>(corner[0].position)],
                                     model.positions[static_cast<size_t>(corner[1].position)],
                                     model.positions[static_cast<size_t>(corner[2].position)],
                                     material < 0 ? plain : colours[static_cast<size_t>(material)]);
    triangle.texturePoints = {texturePoint(corner[0].texturePoint),
                              texturePoint(corner[1].texturePoint),
                              texturePoint(corner[2].texturePoint)};
    model.textureOf.push_back(
        material < 0 ? none : model.materials[static_cast<size_t>(material)].texture);
  }
}

}  // namespace

DrawingModel DrawingModel::load(const std::string& objPath) {
  return load(objPath, Options());
}

namespace {

// The end of the line that starts at or before `from`: its newline, or the end of the text.
const char* lineEndFrom(const char* from, const char* textEnd) {
  if (from >= textEnd) return textEnd;
  if (*from == '\n') return from;
  const void* newline = std::memchr(from, '\n', static_cast<size_t>(textEnd - from));
  return newline != nullptr ? static_cast<const char*>(newline) : textEnd;
}

// What reading the statements needs besides the model: the file, its folder, the materials
// read so far and the one in use.
struct ReadingState {
  const std::string& objPath;
  std::filesystem::path folder;
  Reporter reporter;
  MaterialIndex materials;
  int32_t material = -1;
  std::vector<std::pair<size_t, size_t>> polygons;  // faces of more than three corners
  const DrawingModel::FileSource* files = nullptr;  // when loading from memory
};

// Reads the statements of [begin, end), a run of whole lines whose first is line `firstLine`,
// into the model, in order; the number of lines read.
size_t readSerially(DrawingModel& model, ReadingState& state, const char* begin, const char* end,
                    size_t firstLine) {
  GeometryReader geometry(MeshLists{model.positions, model.texturePoints, model.normals,
                                    model.corners, model.materialOf},
                          state.objPath, end, &state.reporter);
  std::vector<std::string_view> words;
  size_t number = firstLine - 1;
  for (const char* lineStart = begin; lineStart < end;) {
    ++number;
    geometry.setLine(number);
    const char* stopped = geometry.statement(lineStart, state.material);
    const char* lineEnd = lineEndFrom(stopped != nullptr ? stopped : lineStart, end);
    const char* const thisLine = lineStart;
    lineStart = lineEnd + 1;
    if (stopped != nullptr) continue;
    // Statement drops the comment itself.
    const Statement statement(std::string_view(thisLine, static_cast<size_t>(lineEnd - thisLine)),
                              state.objPath, number, words);
    if (statement.empty()) continue;
    const std::string_view keyword = statement.keyword();
    if (keyword == "v" || keyword == "vt" || keyword == "vn" || keyword == "f") {
      // The keyword alone on its line.
      statement.needArguments(keyword == "vt" ? 1 : 3);
    } else if (keyword == "mtllib") {
      statement.needArguments(1);
      for (size_t i = 0; i < statement.arguments(); ++i) {
        loadMaterials(resolveName(state.folder, std::string(statement.argument(i))), state.objPath,
                      statement.line(), state.materials, model, state.reporter, state.files);
      }
    } else if (keyword == "usemtl") {
      if (statement.arguments() == 0) {
        // No name: the format's default material.
        state.reporter.warn(state.objPath, statement.line(), "'usemtl' needs 1 values");
        state.material = -1;
        continue;
      }
      const std::string name = statement.rest();
      auto found = state.materials.find(name);
      if (found == state.materials.end()) {
        // Drawn with the format's default material: white.
        state.reporter.warn(state.objPath, statement.line(),
                            "the material '" + name + "' is not defined");
        found = state.materials.emplace(name, model.materials.size()).first;
        DrawingModel::Material material;
        material.name = name;
        model.materials.push_back(std::move(material));
      }
      state.material = static_cast<int32_t>(found->second);
    } else if (keyword == "o" || keyword == "g") {
      model.groups.push_back(DrawingModel::Group{statement.rest(), model.materialOf.size(), 0});
    } else if (keyword == "s" || keyword == "l" || keyword == "p") {
      // Smoothing groups, lines and points: nothing for triangles.
    } else {
      model.skipped.push_back(statement.where() + ": " + std::string(keyword));
    }
  }
  state.polygons.insert(state.polygons.end(), geometry.polygons().begin(),
                        geometry.polygons().end());
  return number - (firstLine - 1);
}

// A later part of the file, read on a thread of its own while the part before it is read: its
// values and triangles in lists of its own, and its other statements kept as events to be
// carried out in order once the part before is done. Whatever it cannot settle alone (a material
// file, a negative index, anything malformed) makes it give up (`leftToSerial`), and the part is
// read again serially after the one before: so results and messages are those of a serial read.
struct LaterPart {
  struct Event {
    enum Kind { kUseMaterial, kGroup, kSkipped } kind;
    std::string text;  // the material or group name, or the skipped keyword
    size_t triangle;   // the part's triangles before it
    size_t line;       // its line within the part
  };
  std::vector<glm::vec3> positions;
  std::vector<TexturePoint> texturePoints;
  std::vector<glm::vec3> normals;
  std::vector<DrawingModel::Corner> corners;
  std::vector<int32_t> materialOf;  // -1: the material in use where the part starts; else k,
                                    // the k-th usemtl event's
  std::vector<Event> events;
  std::array<long long, 3> need{};  // values of each list needed from before the part
  std::vector<std::pair<size_t, size_t>> polygons;  // with the part's own triangle numbers
  bool leftToSerial = false;

  void read(const std::string& objPath, const char* begin, const char* end) {
    try {
      const size_t bytes = static_cast<size_t>(end - begin);
      reserveLarge(corners, bytes / 64 * 3);
      reserveLarge(materialOf, bytes / 64);
      reserveLarge(positions, bytes / 96);
      reserveLarge(texturePoints, bytes / 96);
      reserveLarge(normals, bytes / 96);
      GeometryReader geometry(MeshLists{positions, texturePoints, normals, corners, materialOf},
                              objPath, end, nullptr);
      geometry.deferChecks(&need);
      std::vector<std::string_view> words;
      int32_t material = -1, materialEvents = 0;
      size_t number = 0;
      for (const char* lineStart = begin; lineStart < end;) {
        ++number;
        const char* stopped = geometry.statement(lineStart, material);
        const char* lineEnd = lineEndFrom(stopped != nullptr ? stopped : lineStart, end);
        const char* const thisLine = lineStart;
        lineStart = lineEnd + 1;
        if (stopped != nullptr) continue;
        const Statement statement(
            std::string_view(thisLine, static_cast<size_t>(lineEnd - thisLine)), objPath, number,
            words);
        if (statement.empty()) continue;
        const std::string_view keyword = statement.keyword();
        if (keyword == "usemtl" && statement.arguments() > 0) {
          events.push_back(Event{Event::kUseMaterial, statement.rest(), materialOf.size(), number});
          material = materialEvents++;
        } else if (keyword == "o" || keyword == "g") {
          events.push_back(Event{Event::kGroup, statement.rest(), materialOf.size(), number});
        } else if (keyword == "s" || keyword == "l" || keyword == "p") {
          // Nothing for triangles.
        } else if (keyword == "v" || keyword == "vt" || keyword == "vn" || keyword == "f" ||
                   keyword == "mtllib" || keyword == "usemtl") {
          throw LeaveToSerial();
        } else {
          events.push_back(Event{Event::kSkipped, std::string(keyword), materialOf.size(), number});
        }
      }
      polygons = geometry.polygons();
    } catch (...) {
      leftToSerial = true;
    }
  }

  // Joins the part to the model read up to it (`lines` lines): false, changing nothing, when
  // the part must be read serially after all.
  bool joinTo(DrawingModel& model, ReadingState& state, size_t lines) {
    if (leftToSerial || need[0] > static_cast<long long>(model.positions.size()) ||
        need[1] > static_cast<long long>(model.texturePoints.size()) ||
        need[2] > static_cast<long long>(model.normals.size())) {
      return false;
    }
    std::vector<int32_t> materials;  // of each usemtl event
    for (const Event& event : events) {
      if (event.kind != Event::kUseMaterial) continue;
      const auto found = state.materials.find(event.text);
      if (found == state.materials.end()) return false;
      materials.push_back(static_cast<int32_t>(found->second));
    }
    const size_t trianglesBefore = model.materialOf.size();
    for (const Event& event : events) {
      if (event.kind == Event::kGroup) {
        model.groups.push_back(
            DrawingModel::Group{event.text, trianglesBefore + event.triangle, 0});
      } else if (event.kind == Event::kSkipped) {
        model.skipped.push_back(state.objPath + ":" + std::to_string(lines + event.line) + ": " +
                                event.text);
      }
    }
    for (const auto& [first, corners] : polygons) {
      state.polygons.emplace_back(trianglesBefore + first, corners);
    }
    model.positions.insert(model.positions.end(), positions.begin(), positions.end());
    model.texturePoints.insert(model.texturePoints.end(), texturePoints.begin(),
                               texturePoints.end());
    model.normals.insert(model.normals.end(), normals.begin(), normals.end());
    model.corners.insert(model.corners.end(), corners.begin(), corners.end());
    const int32_t before = state.material;
    for (const int32_t ordinal : materialOf) {
      model.materialOf.push_back(ordinal < 0 ? before : materials[static_cast<size_t>(ordinal)]);
    }
    if (!materials.empty()) state.material = materials.back();
    return true;
  }
};

}  // namespace

DrawingModel DrawingModel::load(const std::string& objPath, const Options& options) {
  const DrawingFileText file(objPath, "", 0);
  return read(file.view(), objPath, options, nullptr);
}

DrawingModel DrawingModel::loadText(const std::string& objText, const std::string& objPath,
                                    const FileSource& files) {
  return loadText(objText, objPath, files, Options());
}

DrawingModel DrawingModel::loadText(const std::string& objText, const std::string& objPath,
                                    const FileSource& files, const Options& options) {
  const DrawingFileText file(objText, objPath, "", 0);
  return read(file.view(), objPath, options, &files);
}

DrawingModel DrawingModel::read(std::string_view text, const std::string& objPath,
                                const Options& options, const FileSource* files) {
  DrawingModel model;
  // Room for the triangles of files whose faces take about half the text (a face line is seldom
  // shorter than 32 bytes when it has texture points or normals), without regrowing (and moving)
  // the lists many times over; likewise for the lists of values, as if each took a third of the
  // text at 32 bytes a line. A list that outgrows its guess grows as usual.
  const size_t firstPart =
      options.threads > 1 && text.size() >= kParallelFrom ? text.size() / 2 : text.size();
  reserveLarge(model.corners, text.size() / 64 * 3);
  reserveLarge(model.materialOf, text.size() / 64);
  reserveLarge(model.positions, firstPart / 96);
  reserveLarge(model.texturePoints, firstPart / 96);
  reserveLarge(model.normals, firstPart / 96);
  ReadingState state{objPath,
                     DrawingFilePath::of(objPath).parent_path(),
                     Reporter(model.warnings, options.strict),
                     {},
                     -1,
                     {},
                     files};
  const char* const begin = text.data();
  const char* const end = begin + text.size();

  if (firstPart < text.size()) {
    // Two parts, split after a newline near the middle; the second is read on a thread of its
    // own while this one reads the first.
    const char* split = lineEndFrom(begin + firstPart, end);
    split = split < end ? split + 1 : end;
    LaterPart later;
    std::thread reader([&later, &objPath, split, end] { later.read(objPath, split, end); });
    size_t lines = 0;
    try {
      lines = readSerially(model, state, begin, split, 1);
    } catch (...) {
      reader.join();
      throw;
    }
    reader.join();
    if (!later.joinTo(model, state, lines)) readSerially(model, state, split, end, lines + 1);
  } else {
    readSerially(model, state, begin, end, 1);
  }

  for (const auto& [first, corners] : state.polygons) triangulatePolygon(model, first, corners);

  // Group ranges: each runs to the next one's start; triangles before the first group belong to
  // a nameless one.
  const size_t triangleCount = model.materialOf.size();
  if (triangleCount > 0 && (model.groups.empty() || model.groups.front().firstTriangle > 0)) {
    model.groups.insert(model.groups.begin(), Group{"", 0, 0});
  }
  for (size_t g = 0; g < model.groups.size(); ++g) {
    const size_t next =
        g + 1 < model.groups.size() ? model.groups[g + 1].firstTriangle : triangleCount;
    model.groups[g].triangleCount = next - model.groups[g].firstTriangle;
  }
  if (options.triangles) buildTriangles(model);
  return model;
}
