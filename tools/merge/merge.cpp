// Merges light films (each a light frame's whole state, as saveFilm writes it) into one, and
// writes the picture with a stated mapping, or the merged film, or both:
//
//   merge FILM... [--out PICTURE] [--film MERGED.npy] [--exposure X] [--tone clamp|reinhard|filmic]
//         [--display srgb|gamma|linear] [--gamma G] [--scale S] [--low L] [--high H]
//         [--rounding nearest|down]
//
// The films' sums and counts are added as DrawingLightFrame::add adds them: films of distinct
// passes give the frame of all the passes, films of distinct tiles one run's sums bit for bit.
// The picture is written by its extension (.png, .ppm, .bmp, .jpg; .pfm and .hdr keep the
// light); the mapping's options are DrawingLightFrame::Resolve's, with its defaults. Prints one
// line saying what was merged. Status 0 when everything was written, 2 when a film cannot be
// read, the films' sizes differ, a file cannot be written or the arguments are wrong (the reason
// on standard error).

#include <drawing/DrawingError.h>
#include <drawing/DrawingLightFrame.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "CommandLine.h"

namespace {

[[noreturn]] void usage() {
  std::cerr << "usage: merge FILM... [--out PICTURE] [--film MERGED.npy] [--exposure X]\n"
               "             [--tone clamp|reinhard|filmic] [--display srgb|gamma|linear]\n"
               "             [--gamma G] [--scale S] [--low L] [--high H] "
               "[--rounding nearest|down]\n";
  std::exit(2);
}

double number(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(value)) usage();
  return value;
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::vector<std::string> args = drawingCommandArguments(argc, argv);
  std::vector<std::string> films;
  std::string picture, merged;
  DrawingLightFrame::Resolve look;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.rfind("--", 0) != 0) {
      films.push_back(arg);
      continue;
    }
    if (i + 1 == args.size()) usage();  // every option takes a value
    if (arg == "--out") {
      picture = args[++i];
    } else if (arg == "--film") {
      merged = args[++i];
    } else if (arg == "--exposure") {
      look.exposure = static_cast<float>(number(args[++i]));
    } else if (arg == "--gamma") {
      look.gamma = number(args[++i]);
    } else if (arg == "--scale") {
      look.scale = number(args[++i]);
    } else if (arg == "--low") {
      look.low = number(args[++i]);
    } else if (arg == "--high") {
      look.high = number(args[++i]);
    } else if (arg == "--tone") {
      const std::string& tone = args[++i];
      using Tone = DrawingLightFrame::ToneCurve;
      if (tone == "clamp") {
        look.curve = Tone::clamp;
      } else if (tone == "reinhard") {
        look.curve = Tone::reinhard;
      } else if (tone == "filmic") {
        look.curve = Tone::filmic;
      } else {
        usage();
      }
    } else if (arg == "--display") {
      const std::string& display = args[++i];
      using Display = DrawingLightFrame::DisplayCurve;
      if (display == "srgb") {
        look.display = Display::srgb;
      } else if (display == "gamma") {
        look.display = Display::gamma;
      } else if (display == "linear") {
        look.display = Display::linear;
      } else {
        usage();
      }
    } else if (arg == "--rounding") {
      const std::string& rounding = args[++i];
      if (rounding == "nearest") {
        look.rounding = DrawingLightFrame::Rounding::nearest;
      } else if (rounding == "down") {
        look.rounding = DrawingLightFrame::Rounding::down;
      } else {
        usage();
      }
    } else {
      usage();
    }
  }
  if (films.empty() || (picture.empty() && merged.empty())) usage();

  try {
    DrawingLightFrame all = DrawingLightFrame::readFilm(films[0]);
    for (size_t i = 1; i < films.size(); ++i) {
      const DrawingLightFrame film = DrawingLightFrame::readFilm(films[i]);
      if (film.width() != all.width() || film.height() != all.height()) {
        std::cerr << "merge: " << films[i] << ": a film of " << film.width() << " x "
                  << film.height() << ", where " << films[0] << " is " << all.width() << " x "
                  << all.height() << "\n";
        return 2;
      }
      all.add(film);
    }
    if (!merged.empty() && !all.saveFilm(merged)) {
      std::cerr << "merge: " << DrawingError::lastFailure()->what() << "\n";
      return 2;
    }
    if (!picture.empty() && !all.save(picture, look)) {
      std::cerr << "merge: " << DrawingError::lastFailure()->what() << "\n";
      return 2;
    }
    std::cout << "merged " << films.size() << (films.size() == 1 ? " film" : " films") << " of "
              << all.width() << " x " << all.height() << "\n";
    return 0;
  } catch (const std::exception& error) {
    // A film that cannot be read, a mapping that states nothing, running out of memory.
    std::cerr << "merge: " << error.what() << "\n";
    return 2;
  }
}
