#pragma once

// The fonts built into the library, so that text needs no font file at run time: their bytes are
// made into units of their own at build time (cmake/DrawingEmbedFiles.cmake) from Debian's
// packages, DejaVu Sans from fonts-dejavu-core and Spleen's bitmap sizes from fonts-spleen. Each
// function gives its index-th file, or an empty DrawingFontBytes past the last; a program that
// draws no text links none of them.

#include <cstddef>

struct DrawingFontBytes {
  const unsigned char* data = nullptr;
  size_t size = 0;
};

namespace DrawingBuiltInFonts {
// DejaVu Sans (TrueType): index 0.
DrawingFontBytes sans(size_t index);
// Spleen's sizes as PC Screen Font files, one a size.
DrawingFontBytes pixel(size_t index);
}  // namespace DrawingBuiltInFonts
