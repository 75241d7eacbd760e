// Compares two image files (PPM, PNG, BMP, JPEG or TGA) for golden-image tests:
//
//   imagediff EXPECTED ACTUAL [--tolerance N] [--max-differing N] [--diff OUT.png]
//
// Prints one summary line. Status 0 when they match (each of red, green and blue within N, at
// most --max-differing pixels outside it; both 0 by default), 1 when they differ, 2 when a file
// cannot be read or the arguments are wrong (the reason on standard error). --diff writes a
// picture of where they differ (differing pixels in red) when their sizes agree.

#include <drawing/DrawingFrame.h>
#include <drawing/DrawingFrameComparison.h>
#include <drawing/DrawingImageError.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "CommandLine.h"

namespace {

[[noreturn]] void usage() {
  std::cerr << "usage: imagediff EXPECTED ACTUAL [--tolerance N] [--max-differing N] "
               "[--diff OUT.png]\n";
  std::exit(2);
}

unsigned long long countArgument(const char* text) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (*text < '0' || *text > '9' || *end != '\0' || errno == ERANGE) usage();
  return value;
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::vector<std::string> args = drawingCommandArguments(argc, argv);
  std::vector<std::string> files;
  unsigned long long tolerance = 0, maxDiffering = 0;
  std::string diffPath;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--tolerance" && i + 1 < args.size()) {
      tolerance = countArgument(args[++i].c_str());
    } else if (arg == "--max-differing" && i + 1 < args.size()) {
      maxDiffering = countArgument(args[++i].c_str());
    } else if (arg == "--diff" && i + 1 < args.size()) {
      diffPath = args[++i];
    } else if (arg.rfind("--", 0) != 0) {
      files.push_back(arg);
    } else {
      usage();
    }
  }
  if (files.size() != 2) usage();

  try {
    const DrawingFrame expected = DrawingFrame::read(files[0]);
    const DrawingFrame actual = DrawingFrame::read(files[1]);
    const int channelTolerance = tolerance > 255 ? 255 : static_cast<int>(tolerance);
    const DrawingFrameComparison result = DrawingFrameComparison::compare(
        expected, actual, channelTolerance, static_cast<size_t>(maxDiffering));
    std::cout << result.summary() << std::endl;
    if (!diffPath.empty() && result.sameSize &&
        !DrawingFrameComparison::diffPicture(expected, actual, channelTolerance)
             .savePNG(diffPath)) {
      std::cerr << "imagediff: could not write " << diffPath << "\n";
      return 2;
    }
    return result.matches ? 0 : 1;
  } catch (const DrawingImageError& error) {
    std::cerr << "imagediff: " << error.what() << "\n";
    return 2;
  } catch (const std::exception& error) {
    // Anything else that stops the comparison (running out of memory) is a failure too.
    std::cerr << "imagediff: " << error.what() << "\n";
    return 2;
  }
}
