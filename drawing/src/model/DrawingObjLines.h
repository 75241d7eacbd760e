#pragma once

// The one line loop over an OBJ file's text, used by the reader of the whole file and by the
// reader of a later part on its own thread: geometry statements go straight to the geometry
// reader, every other statement is read into words and handed on.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "DrawingObjGeometry.h"
#include "DrawingObjStatement.h"

class DrawingObjLines {
 public:
  // Reads the lines of [begin, end), a run of whole lines whose first is line `firstLine`:
  // geometry statements with the material `material` holds when each is read, every other
  // statement through `other`. The number of lines read.
  template <typename Other>
  static size_t read(DrawingObjGeometry& geometry, const std::string& file, const char* begin,
                     const char* end, size_t firstLine, const int32_t& material, Other other) {
    std::vector<std::string_view> words;
    size_t number = firstLine - 1;
    for (const char* lineStart = begin; lineStart < end;) {
      ++number;
      geometry.setLine(number);
      const char* stopped = geometry.statement(lineStart, material);
      const char* lineEnd = lineEndFrom(stopped != nullptr ? stopped : lineStart, end);
      const char* const thisLine = lineStart;
      lineStart = lineEnd + 1;
      if (stopped != nullptr) continue;
      // The statement drops the comment itself.
      const DrawingObjStatement statement(
          std::string_view(thisLine, static_cast<size_t>(lineEnd - thisLine)), file, number, words);
      if (!statement.empty()) other(statement);
    }
    return number - (firstLine - 1);
  }

  // The end of the line that starts at or before `from` (at most `textEnd`): its newline, or the
  // end of the text.
  static const char* lineEndFrom(const char* from, const char* textEnd) {
    if (from < textEnd && *from == '\n') return from;
    const void* newline = std::memchr(from, '\n', static_cast<size_t>(textEnd - from));
    return newline != nullptr ? static_cast<const char*>(newline) : textEnd;
  }
};
