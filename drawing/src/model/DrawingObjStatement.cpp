// Splitting a statement into words, and the number rule.

#include "DrawingObjStatement.h"

#include <cctype>

#include "DrawingModelError.h"

// Cuts a line at its first '#' and splits the rest at white space into views kept in the caller's
// vector. The views point into the line's text, and the next statement built on the same vector
// replaces them, so a statement must be used before then.
DrawingObjStatement::DrawingObjStatement(std::string_view line, const std::string& file,
                                         size_t number, std::vector<std::string_view>& words)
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

std::string DrawingObjStatement::notANumber(std::string_view word) {
  return "'" + std::string(word) + "' is not a number";
}

std::string DrawingObjStatement::restFrom(size_t first) const {
  std::string text;
  // Word 0 is the keyword, hence the + 1. Runs of blanks shrink to one space: "usemtl dark   oak"
  // gives "dark oak".
  for (size_t i = first + 1; i < words_.size(); ++i) {
    if (i > first + 1) text += ' ';
    text += words_[i];
  }
  return text;
}

float DrawingObjStatement::number(size_t i) const {
  const std::string_view word = argument(i);
  float value = 0;
  // The index is not checked, so `i` must be below arguments(). The whole word must parse: "1.5x"
  // is rejected.
  if (!parseNumber(word.data(), word.data() + word.size(), value)) reject(notANumber(word));
  return value;
}

void DrawingObjStatement::needArguments(size_t least) const {
  if (arguments() < least) {
    reject("'" + std::string(keyword()) + "' needs " + std::to_string(least) + " values");
  }
}

void DrawingObjStatement::reject(const std::string& reason) const {
  throw DrawingModelError(file_, number_, reason);
}
