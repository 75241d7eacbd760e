#pragma once

// The table of image formats, the one place each is described: its name, the file extensions it
// is saved under, how its content is told apart, its reader and its writers, and whether it
// holds 8-bit pixels or linear light. The dispatch by content and by extension, and the texts
// that list what is read and written, all come from it.

#include <array>
#include <string>

#include "DrawingPixelView.h"

struct DrawingImageFormat {
  enum class Holds { eightBit, light };

  const char* name;                       // as a message names it ("PNG", "Netpbm (P1 to P7)")
  std::array<const char*, 2> extensions;  // in lower case without the dot; nullptr for none
  Holds holds;
  // True for content of this kind; a format without a signature of its own comes after those
  // with one.
  bool (*looksLike)(const std::string& bytes);
  // The reader, or nullptr for a kind that is recognised but not read.
  DrawingImagePixels (*decode)(const std::string& bytes, const std::string& name);
  DrawingLightPixels (*decodeLight)(const std::string& bytes, const std::string& name);
  // The writers of an 8-bit view and of a view of light, or nullptr for none.
  bool (*save)(const DrawingPixelReadView& frame, const std::string& filename);
  bool (*saveLight)(const DrawingLightView& light, const std::string& filename);

  // Every format, those the readers try in the order they try them.
  static const std::array<DrawingImageFormat, 11>& all();
  // The format saved under `extension` (lower case, without the dot), or nullptr.
  static const DrawingImageFormat* forExtension(const std::string& extension);
  // Why a frame holding `holds` is not saved as a file ending in `extension`: the extensions it
  // is saved under, its own kind first.
  static std::string notWritten(const std::string& extension, Holds holds);
  // What a reader of `holds` reads, as "A, B or C".
  static std::string readable(Holds holds);
};
