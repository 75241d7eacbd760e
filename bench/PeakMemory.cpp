// Opens a 1920 x 1080 window, saves its frame once as PPM and once as BMP, and prints the peak
// resident memory after each step beside the frame's own size.

#include <sys/resource.h>

#include <cstdio>
#include <iostream>

#include "DrawingWindow.h"

namespace {

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main() {
  DrawingWindow window(1920, 1080, false);
  const double frame = static_cast<double>(window.pixelBuffer.size() * 4) / (1024.0 * 1024.0);
  const double opened = peakMegabytes();
  const bool ppm = window.savePPM("/tmp/drawing-peak.ppm");
  const double afterPpm = peakMegabytes();
  const bool bmp = window.saveBMP("/tmp/drawing-peak.bmp");
  const double afterBmp = peakMegabytes();
  std::remove("/tmp/drawing-peak.ppm");
  std::remove("/tmp/drawing-peak.bmp");
  std::printf(
      "frame %.1f MiB; peak resident memory: opened %.1f MiB, after savePPM %.1f MiB, "
      "after saveBMP %.1f MiB%s\n",
      frame, opened, afterPpm, afterBmp, ppm && bmp ? "" : " (a save failed)");
  return ppm && bmp ? 0 : 1;
}
