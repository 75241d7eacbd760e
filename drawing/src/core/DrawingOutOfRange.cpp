// Prints the line a call on a pixel outside a frame reports.

#include "DrawingOutOfRange.h"

#include <iostream>

void DrawingOutOfRange::report(size_t x, size_t y) {
  std::cout << x << "," << y << " not on visible screen area" << std::endl;
}
