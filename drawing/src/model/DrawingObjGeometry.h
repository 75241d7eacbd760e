#pragma once

// The geometry statements of an OBJ file (v, vt, vn, f), which are nearly all of a large file,
// read straight from the text with the rules and messages of DrawingObjStatement, into a mesh's
// lists; faces of more than three corners become fans, kept for the triangulator. Inline: it is
// the loader's hot loop.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "DrawingHugePages.h"
#include "DrawingModelContents.h"
#include "DrawingModelError.h"
#include "DrawingModelReporter.h"
#include "DrawingObjStatement.h"
#include "TexturePoint.h"

// The geometry statements (v, vt, vn, f), which are nearly all of a large file, read straight
// from the text: each reader starts after its keyword, reads up to the line's newline or comment
// and returns where it stopped; with the same rules and messages as the general path
// (DrawingObjStatement), which reads every other statement.
class DrawingObjGeometry {
 public:
  // Where the geometry reader puts what it reads: the model's own lists, or a chunk's.
  struct Lists {
    std::vector<glm::vec3>& positions;
    std::vector<TexturePoint>& texturePoints;
    std::vector<glm::vec3>& normals;
    std::vector<DrawingModelContents::Corner>& corners;
    std::vector<int32_t>& materialOf;
    // Vertex colours, for the reader of a whole file or its first part; a later part's reader
    // has none and leaves a coloured vertex to the serial reader.
    std::vector<glm::vec3>* colours = nullptr;

    // The guesses at the lists' lengths from the text, named once: faces take about half the
    // text and a face line with texture points or normals is seldom shorter than 32 bytes, so a
    // triangle for each 64 bytes; each list of values as if it took a third of its text at 32
    // bytes a line, so one for each 96 bytes.
    static constexpr size_t kTextPerTriangle = 64;
    static constexpr size_t kTextPerValue = 96;
    // Room for the triangles of `faceText` bytes and the values of `valueText` bytes, so that
    // the lists do not regrow (and move) many times over; one that outgrows its guess grows as
    // usual.
    void reserveFor(size_t faceText, size_t valueText) const {
      DrawingHugePages::reserve(corners, faceText / kTextPerTriangle * 3);
      DrawingHugePages::reserve(materialOf, faceText / kTextPerTriangle);
      DrawingHugePages::reserve(positions, valueText / kTextPerValue);
      DrawingHugePages::reserve(texturePoints, valueText / kTextPerValue);
      DrawingHugePages::reserve(normals, valueText / kTextPerValue);
    }
  };

  // Thrown by a reader of a later chunk for anything it leaves to the serial reader.
  struct LeaveToSerial {};

  DrawingObjGeometry(const Lists& lists, const std::string& file, const char* end,
                     const DrawingModelReporter* reporter)
      : model_(lists), file_(file), end_(end), reporter_(reporter) {}

  // Faces of more than three corners, as (first triangle, corners): split into a fan as they are
  // read, and looked at again once every position is known (DrawingPolygonTriangulator).
  const std::vector<std::pair<size_t, size_t>>& polygons() const { return polygons_; }

  // For a chunk that does not start the file: the values before it are not known yet, so an
  // index beyond this chunk's own is taken as it stands, and what it needs of the values before
  // the chunk is kept in `need` (position, texture point, normal) to be checked once they are
  // known. Anything else unusual (a negative index, a malformed statement) throws LeaveToSerial.
  void deferChecks(std::array<long long, 3>* need) { need_ = need; }

  void setLine(size_t number) { line_ = number; }

  // The position a line's or point's vertex names (v, or v/vt): its index, by the faces' rules;
  // `referrer` names the statement in the message ("line", "point").
  int32_t vertexOf(std::string_view word, const char* referrer) const {
    return resolve(word.substr(0, word.find('/')), model_.positions.size(), "vertex", false,
                   referrer);
  }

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

  // Vertex position: three numbers. Exactly three more numbers are the vertex's colour (as
  // scanners and mesh editors write it); other extra words are allowed and ignored (a fourth
  // number alone is a weight).
  const char* position(const char* at) {
    float xyz[3];
    for (float& value : xyz) {
      if (!nextNumber(at, value)) fail("'v' needs 3 values");
    }
    model_.positions.emplace_back(xyz[0], xyz[1], xyz[2]);
    float rgb[3];
    size_t extra = 0;
    for (; extra < 4 && nextWord(at); ++extra) {
      if (extra == 3 || !DrawingObjStatement::parseNumber(word_, wordEnd_, rgb[extra])) {
        return skipWords(at);  // not a colour
      }
    }
    if (extra == 3) colour(glm::vec3(rgb[0], rgb[1], rgb[2]));
    return at;
  }
  // The colour of the last position; those before it without one are white.
  void colour(const glm::vec3& rgb) {
    if (model_.colours == nullptr) throw LeaveToSerial();
    std::vector<glm::vec3>& colours = *model_.colours;
    colours.resize(model_.positions.size() - 1, glm::vec3(1.0f));
    colours.push_back(rgb);
  }
  // A texture point: one number or two (more are ignored). A malformed one is a warning, and
  // stands as (0, 0).
  const char* texturePoint(const char* at) {
    try {
      float u = 0, v = 0;
      if (!nextNumber(at, u)) fail("'vt' needs 1 values");
      nextNumber(at, v);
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
        if (!nextNumber(at, value)) fail("'vn' needs 3 values");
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
    DrawingModelContents::Corner first{}, previous{};
    for (;; ++count) {
      while (at < end_ && classOf(*at) == kBlank) ++at;
      if (at == end_ || classOf(*at) == kLineStop) break;
      DrawingModelContents::Corner corner{-1, -1, -1};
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
  static uint8_t classOf(char c) {
    static constexpr CharClasses kClasses;
    return kClasses.of[static_cast<unsigned char>(c)];
  }

  // The keyword a line starts with, when it is one of the geometry statements: 'v', 't' (vt),
  // 'n' (vn) or 'f'; 0 otherwise. `at` moves past it.
  static char geometryKeyword(const char*& at, const char* end) {
    while (at < end && classOf(*at) == kBlank) ++at;
    if (end - at < 2) return 0;
    if ((at[0] == 'v' || at[0] == 'f') && classOf(at[1]) == kBlank) {
      return *at++;
    }
    if (at[0] == 'v' && (at[1] == 't' || at[1] == 'n') && end - at >= 3 &&
        classOf(at[2]) == kBlank) {
      const char keyword = at[1];
      at += 2;
      return keyword;
    }
    return 0;
  }

  // Moves to the next word; false when the line has no more.
  bool nextWord(const char*& at) {
    while (at < end_ && classOf(*at) == kBlank) ++at;
    if (at == end_ || classOf(*at) == kLineStop) return false;
    word_ = at;
    while (at < end_ && classOf(*at) == kWordChar) ++at;
    wordEnd_ = at;
    return true;
  }
  // Moves to the next word and reads it as a number (failing as number() does when it is not
  // one); false when the line has no more words. A number as exporters write it is read
  // straight from the text, without finding the word's end first.
  bool nextNumber(const char*& at, float& value) {
    while (at < end_ && classOf(*at) == kBlank) ++at;
    if (at == end_ || classOf(*at) == kLineStop) return false;
    float read = 0;
    const char* stop = DrawingObjStatement::shortDecimalFrom(at, end_, read);
    if (stop != nullptr && (stop == end_ || classOf(*stop) != kWordChar)) {
      at = stop;
      value = read;
      return true;
    }
    word_ = at;
    while (at < end_ && classOf(*at) == kWordChar) ++at;
    wordEnd_ = at;
    value = number();
    return true;
  }
  const char* skipWords(const char* at) {
    while (at < end_ && classOf(*at) != kLineStop) ++at;
    return at;
  }
  float number() const {
    float value = 0;
    if (!DrawingObjStatement::parseNumber(word_, wordEnd_, value)) {
      fail(DrawingObjStatement::notANumber(std::string_view(word_, wordEnd_ - word_)));
    }
    return value;
  }
  // A well-formed corner (v, v/vt, v//vn or v/vt/vn with indices that exist) read digit by
  // digit from `at`; false for anything else, which goes the general way to be named.
  bool quickCorner(const char*& at, DrawingModelContents::Corner& corner) const {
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
  // An index of 1 to 9 digits, perhaps negative, that resolves within `count`; `at` moves past
  // it. What follows it (a slash, the end of the word, or anything else) is quickCorner's to
  // look at.
  bool quickIndex(const char*& at, size_t count, size_t list, int32_t& resolved) const {
    const bool negative = at < end_ && *at == '-';
    const char* digits = at + (negative ? 1 : 0);
    long long value = 0;
    const char* stop = readDigits(digits, value);
    if (stop == digits || value == 0) return false;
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
  // The run of at most 9 digits from `digits` as `value`; where the run stopped.
  const char* readDigits(const char* digits, long long& value) const {
    uint32_t first = 0;
    const int count = DrawingObjStatement::digitRun(digits, end_, first);
    value = first;
    const char* stop = digits + count;
    if (count == 8 && stop < end_ && static_cast<unsigned>(*stop - '0') < 10) {
      value = value * 10 + (*stop - '0');
      ++stop;
    }
    return stop;
  }
  DrawingModelContents::Corner generalCorner() const {
    if (need_ != nullptr) throw LeaveToSerial();
    const std::string_view word(word_, static_cast<size_t>(wordEnd_ - word_));
    const size_t slash = word.find('/');
    DrawingModelContents::Corner corner{
        resolve(word.substr(0, slash), model_.positions.size(), "vertex"), -1, -1};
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
  int32_t resolve(std::string_view word, size_t count, const char* what, bool tolerated = false,
                  const char* referrer = "face") const {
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
      fail("the " + std::string(referrer) + " refers to " + std::string(what) + " " +
           std::string(word) + ", but " + std::to_string(count) + " are defined");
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

  Lists model_;
  std::array<long long, 3>* need_ = nullptr;
  const std::string& file_;
  size_t line_ = 0;
  const char* end_;
  const DrawingModelReporter* reporter_;
  std::vector<int32_t> badNormals_;  // indices of malformed normals, ascending
  std::vector<std::pair<size_t, size_t>> polygons_;
  const char* word_ = nullptr;
  const char* wordEnd_ = nullptr;
};
