#pragma once

// Netpbm PPM files: writing binary P6 (8 bits a sample, alpha dropped), and reading P6 and P3 at
// any maximum value from 1 to 65535 (scaled to 8 bits), with comments anywhere in the header. A
// binary file at 8 bits a sample is read straight from the file into the frame's memory.

#include <string>

#include "DrawingFileBytes.h"
#include "DrawingPixelView.h"

class DrawingPpmFile {
 public:
  // Creates or replaces `filename`; true when the whole file was written and closed.
  static bool save(const DrawingPixelReadView& frame, const std::string& filename);
  // Throws DrawingImageError naming `name` and the reason.
  static DrawingImagePixels decode(const std::string& bytes, const std::string& name);
  // Reads a binary PPM at 8 bits a sample from an open file into `image`. False, having read only
  // the first block of the file into `head`, when the file is of another kind; the caller then
  // reads on from there.
  static bool readDirect(DrawingFileBytes& source, DrawingImagePixels& image, std::string& head);
};
