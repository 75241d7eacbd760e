// The tiled tracer over the ranks of an MPI job (drawing::mpi): `mpirun -np 4 ranks --frames 1
// --save out.png` traces the raytrace example's scene, each rank on its own threads, the tiles
// handed out as ranks ask for them; rank 0 shows tiles as they land in its window and saves the
// picture, which is the tiles example's, bit for bit, on any number of ranks and hosts. The other
// ranks open no window and write nothing. Run alone (no mpirun), it is a job of one rank.
//
//   --threads N      tracing threads a rank (default: the machine's cores)
//   --samples N      samples a pixel (default 16, the tiles example's)
//   --first-pass N   the first of them (default 0): a job array's task traces passes of its own,
//                    and `merge` adds the tasks' films
//   --split passes   share the passes instead: rank r of R traces passes r, r + R, ... over the
//                    whole frame and the sums are added up on rank 0 (within rounding; see the
//                    cluster page)
//   --checkpoint FILE.npy [--every N]
//                    rank 0 saves the film of the tiles landed so far every N tiles (default 8)
//                    and at the end, each time whole (written beside, then renamed over FILE),
//                    and says so: "checkpoint: K/80 tiles in FILE" (by passes: at the end)
//   --resume FILE.npy
//                    starts from a checkpoint's film: its tiles are traced nowhere, and the
//                    picture (and the last checkpoint) are the uninterrupted render's, bit for bit
// and the examples' own options (--frames N --save FILE, --record, --scale, --no-overlay).

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <drawing/DrawingError.h>
#include <drawing/DrawingLightFrame.h>
#include <drawing/DrawingMpiRender.h>
#include <drawing/DrawingScaledWindow.h>

#include "ExampleOptions.h"
#include "renderer/RayTracer.h"

namespace {

constexpr size_t kTile = 32;

struct RankOptions {
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  uint32_t samples = 16;
  uint32_t firstPass = 0;
  bool byPasses = false;
  std::string checkpoint;
  size_t every = 8;
  std::string resume;
};

[[noreturn]] void usage(const char* program) {
  std::cerr << "usage: " << program
            << " [--threads N] [--samples N] [--first-pass N] [--split tiles|passes] [--checkpoint "
               "FILE.npy "
               "[--every N]] [--resume FILE.npy] [--frames N --save FILE] "
               "[--record FILE.gif|FILE.mp4|DIR] [--scale N] [--no-overlay]\n";
  std::exit(2);
}

long number(const char* text, long low, long high, const char* program) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (*end != '\0' || errno == ERANGE || value < low || value > high) usage(program);
  return value;
}

// Takes this example's own options out of argv, leaving the examples' shared ones.
RankOptions takeRankOptions(int& argc, char** argv) {
  RankOptions options;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool valued = i + 1 < argc;
    if (arg == "--threads" && valued) {
      options.threads = static_cast<unsigned>(number(argv[++i], 1, 4096, argv[0]));
    } else if (arg == "--samples" && valued) {
      options.samples = static_cast<uint32_t>(number(argv[++i], 1, 1 << 20, argv[0]));
    } else if (arg == "--first-pass" && valued) {
      options.firstPass = static_cast<uint32_t>(number(argv[++i], 0, 1L << 30, argv[0]));
    } else if (arg == "--split" && valued) {
      const std::string split = argv[++i];
      if (split != "tiles" && split != "passes") usage(argv[0]);
      options.byPasses = split == "passes";
    } else if (arg == "--checkpoint" && valued) {
      options.checkpoint = argv[++i];
    } else if (arg == "--every" && valued) {
      options.every = static_cast<size_t>(number(argv[++i], 1, 1 << 20, argv[0]));
    } else if (arg == "--resume" && valued) {
      options.resume = argv[++i];
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  argv[argc] = nullptr;
  if (options.byPasses && !options.resume.empty()) usage(argv[0]);
  return options;
}

// Saves the film whole: written beside `path`, then renamed over it, so a render killed at any
// moment leaves the last checkpoint as it was or the new one, never a part.
void saveCheckpoint(const DrawingLightFrame& light, const std::string& path, size_t landed,
                    size_t tiles) {
  const std::string partial = path + ".partial";
  if (!light.saveFilm(partial) || std::rename(partial.c_str(), path.c_str()) != 0) {
    const std::optional<DrawingError> why = DrawingError::lastFailure();
    throw std::runtime_error("could not save the checkpoint " + path +
                             (why ? std::string(": ") + why->what() : std::string()));
  }
  std::cout << "checkpoint: " << landed << "/" << tiles << " tiles in " << path << std::endl;
}

// The tiles a checkpoint's film holds whole: each pixel of one has all its samples or none.
std::vector<bool> landedIn(const DrawingLightFrame& light,
                           const std::vector<DrawingMpiRender::Tile>& tiles, uint32_t samples,
                           const std::string& path) {
  if (light.width() != size_t(scene::kWidth) || light.height() != size_t(scene::kHeight)) {
    throw std::runtime_error(path + " is a film of another size, no checkpoint of this render");
  }
  std::vector<bool> landed;
  for (const DrawingMpiRender::Tile& tile : tiles) {
    size_t full = 0, empty = 0;
    for (size_t y = tile.y; y < tile.y + tile.height; ++y) {
      for (size_t x = tile.x; x < tile.x + tile.width; ++x) {
        full += light.samples(x, y) == samples;
        empty += light.samples(x, y) == 0;
      }
    }
    if (full + empty != tile.width * tile.height || (full != 0 && empty != 0)) {
      throw std::runtime_error(path + " holds a tile at " + std::to_string(tile.x) + "," +
                               std::to_string(tile.y) + " that is not whole at " +
                               std::to_string(samples) + " samples: no checkpoint of this render");
    }
    landed.push_back(full != 0);
  }
  return landed;
}

// One pass of a tile: its pixels row by row, as the tiles example adds them.
void tracePass(const std::vector<ModelTriangle>& model, DrawingLightFrame& light,
               const DrawingMpiRender::Tile& tile, uint32_t pass) {
  for (size_t y = tile.y; y < tile.y + tile.height; ++y) {
    for (size_t x = tile.x; x < tile.x + tile.width; ++x) {
      light.addSample(x, y, tracer::sample(model, int(x), int(y), pass));
    }
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  DrawingMpiRender render(argc, argv);
  try {
    const RankOptions rankOptions = takeRankOptions(argc, argv);
    DrawingLightFrame light(scene::kWidth, scene::kHeight);
    const std::vector<ModelTriangle> model = scene::makeModel(0.0f);
    const std::vector<DrawingMpiRender::Tile> tiles =
        DrawingMpiRender::tilesFromTheCentre(light.width(), light.height(), kTile);
    const auto trace = [&](DrawingLightFrame& into, const DrawingMpiRender::Tile& tile,
                           uint32_t pass) { tracePass(model, into, tile, pass); };

    if (render.rank() != 0) {
      // No window and no files: this rank's sums go to rank 0.
      if (rankOptions.byPasses) {
        render.renderPasses(light, tiles, rankOptions.firstPass, rankOptions.samples,
                            rankOptions.threads, trace);
      } else {
        render.renderTiles(light, tiles, rankOptions.firstPass, rankOptions.samples,
                           rankOptions.threads, trace);
      }
      return 0;
    }

    ExampleOptions options = ExampleOptions::parse(argc, argv, nullptr, true);
    DrawingScaledWindow window(scene::kWidth, scene::kHeight, options.scale);
    long frame = 0;
    size_t shown = 0;
    const auto show = [&](const std::string& note) {
      options.takeInput(window);
      options.present(window, note);
      options.endFrame(window);
      ++frame;
    };
    if (rankOptions.byPasses) {
      render.renderPasses(light, tiles, rankOptions.firstPass, rankOptions.samples,
                          rankOptions.threads, trace);
      light.resolveInto(window);
      if (!rankOptions.checkpoint.empty()) {
        saveCheckpoint(light, rankOptions.checkpoint, tiles.size(), tiles.size());
      }
    } else {
      std::vector<bool> landed;
      if (!rankOptions.resume.empty()) {
        light = DrawingLightFrame::readFilm(rankOptions.resume);
        landed = landedIn(light, tiles, rankOptions.samples, rankOptions.resume);
        shown = size_t(std::count(landed.begin(), landed.end(), true));
        light.resolveInto(window);
        std::cout << "resumed " << shown << "/" << tiles.size() << " tiles from "
                  << rankOptions.resume << std::endl;
      }
      size_t saved = shown;
      render.renderTiles(
          light, tiles, rankOptions.firstPass, rankOptions.samples, rankOptions.threads, trace,
          [&](const std::vector<DrawingMpiRender::Tile>& told) {
            for (const DrawingMpiRender::Tile& tile : told) {
              light.resolveInto(window, tile.x, tile.y, tile.width, tile.height);
            }
            shown += told.size();
            if (!rankOptions.checkpoint.empty() && shown >= saved + rankOptions.every) {
              saveCheckpoint(light, rankOptions.checkpoint, shown, tiles.size());
              saved = shown;
            }
            show(" · " + std::to_string(shown) + "/" + std::to_string(tiles.size()) + " tiles, " +
                 std::to_string(render.ranks()) + " ranks");
          },
          landed);
      if (!rankOptions.checkpoint.empty()) {
        saveCheckpoint(light, rankOptions.checkpoint, shown, tiles.size());
      }
    }
    while (options.keepGoing(frame)) show(" · done, " + std::to_string(render.ranks()) + " ranks");
    return options.finish(window, light);
  } catch (const std::exception& error) {
    render.fail(error.what());
  }
}
