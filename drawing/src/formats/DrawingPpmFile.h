#pragma once

// Netpbm files: writing binary PPM (P6, 8 bits a sample, alpha dropped), and reading the whole
// family: PBM (P1, P4; 1 is black), PGM (P2, P5), PPM (P3, P6) and PAM (P7, depth 1 to 4: grey,
// grey and alpha, colour, colour and alpha), at any maximum value from 1 to 65535 (widened to 8
// bits by rounding), with comments anywhere in the header. A binary PPM at 8 bits a sample is
// read straight from the file into the frame's memory.

#include <string>

#include "DrawingFileBytes.h"
#include "DrawingPixelView.h"

class DrawingPpmFile {
 public:
  // True when the bytes start as a Netpbm file does ("P1" to "P7").
  static bool looksLikeNetpbm(const std::string& bytes);
  // Creates or replaces `filename`; true when the whole file was written and closed.
  static bool save(const DrawingPixelReadView& frame, const std::string& filename);
  // Throws DrawingImageError naming `name` and the reason.
  static DrawingImagePixels decode(const std::string& bytes, const std::string& name);
  // Reads a binary PPM at 8 bits a sample from an open file into `image`. False, having read only
  // the first block of the file into `head`, when the file is of another kind; the caller then
  // reads on from there.
  static bool readDirect(DrawingFileBytes& source, DrawingImagePixels& image, std::string& head);
};
