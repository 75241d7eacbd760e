// Ray-traces the raytrace example's scene in tiles on every core while the window stays
// responsive: worker threads take 32 × 32 tiles, nearest the centre first, and trace every
// sample of a tile (16 a pixel) before handing it over; each frame, the main thread resolves
// the tiles that landed since the last into the window (only their rectangles) and presents.
// Samples depend on the pixel and the pass alone, and each pixel's passes are added in order by
// the one thread that owns its tile, so the picture is the raytrace example's at 16 samples,
// exactly, on any number of threads. With --frames N it shows at least N frames and runs until
// the last tile has landed, then saves. --passes A-B traces those passes of every tile instead
// of the 16, and --film FILE.npy saves the light frame whole at the end, to merge with other
// ranges' films (ExampleOptions.h; checkpoints are the raytrace example's).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <drawing/DrawingLightFrame.h>
#include <drawing/DrawingScaledWindow.h>

#include "ExampleOptions.h"
#include "renderer/RayTracer.h"

namespace {

constexpr int kTile = 32;
constexpr uint32_t kSamples = 16;

struct Tile {
  int left, top;
};

// The frame's tiles, nearest the centre first, as interactive renderers show them.
std::vector<Tile> tilesFromTheCentre() {
  std::vector<Tile> tiles;
  for (int top = 0; top < scene::kHeight; top += kTile) {
    for (int left = 0; left < scene::kWidth; left += kTile) tiles.push_back({left, top});
  }
  const auto distance = [](const Tile& tile) {
    const int dx = 2 * tile.left + kTile - scene::kWidth,
              dy = 2 * tile.top + kTile - scene::kHeight;
    return dx * dx + dy * dy;
  };
  std::stable_sort(tiles.begin(), tiles.end(),
                   [&](const Tile& a, const Tile& b) { return distance(a) < distance(b); });
  return tiles;
}

// Hands tiles to the workers and the finished ones back to the main thread.
class TileQueue {
 public:
  explicit TileQueue(std::vector<Tile> tiles) : tiles_(std::move(tiles)) {}

  // The next tile to trace, or false when none is left.
  bool take(Tile& tile) {
    const size_t index = next_++;
    if (index >= tiles_.size()) return false;
    tile = tiles_[index];
    return true;
  }
  void land(const Tile& tile) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      landed_.push_back(tile);
    }
    changed_.notify_one();
  }
  // The tiles landed since the last call; with `wait`, waits up to `wait` for one first.
  std::vector<Tile> landed(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wait.count() > 0) changed_.wait_for(lock, wait, [&] { return !landed_.empty(); });
    std::vector<Tile> taken;
    taken.swap(landed_);
    return taken;
  }
  size_t size() const { return tiles_.size(); }

 private:
  const std::vector<Tile> tiles_;
  std::atomic<size_t> next_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Tile> landed_;
};

}  // namespace

int main(int argc, char* argv[]) {
  ExampleOptions options = ExampleOptions::parse(argc, argv, nullptr, true);
  if (options.checkpoint > 0 || options.resume) {
    std::cerr << argv[0] << ": --checkpoint and --resume are the raytrace example's\n";
    return 2;
  }
  const uint32_t firstPass = options.passSeed(0);
  const uint32_t passes = options.passRange ? static_cast<uint32_t>(options.frames) : kSamples;
  DrawingScaledWindow window(scene::kWidth, scene::kHeight, options.scale);
  DrawingLightFrame light(scene::kWidth, scene::kHeight);
  const std::vector<ModelTriangle> model = scene::makeModel(0.0f);
  TileQueue queue(tilesFromTheCentre());

  // The main thread only resolves and presents, so every core traces.
  std::vector<std::thread> workers;
  for (unsigned n = std::max(1u, std::thread::hardware_concurrency()); n > 0; --n) {
    workers.emplace_back([&] {
      Tile tile{};
      while (queue.take(tile)) {
        const int right = std::min(tile.left + kTile, scene::kWidth);
        const int bottom = std::min(tile.top + kTile, scene::kHeight);
        for (uint32_t pass = firstPass; pass < firstPass + passes; ++pass) {
          for (int y = tile.top; y < bottom; ++y) {
            for (int x = tile.left; x < right; ++x) {
              light.addSample(size_t(x), size_t(y), tracer::sample(model, x, y, pass));
            }
          }
        }
        queue.land(tile);
      }
    });
  }

  size_t shown = 0;
  for (long frame = 0; options.keepGoing(frame) || shown < queue.size(); ++frame) {
    options.takeInput(window);
    // Saving a picture: nothing to pace the loop, so it waits for the next tile instead of
    // presenting the same picture as fast as it can beside the tracing.
    const bool waitForTiles = options.frames >= 0 && shown < queue.size();
    for (const Tile& tile : queue.landed(std::chrono::milliseconds(waitForTiles ? 100 : 0))) {
      light.resolveInto(window, size_t(tile.left), size_t(tile.top), kTile, kTile);
      ++shown;
    }
    options.present(window,
                    " · " + std::to_string(shown) + "/" + std::to_string(queue.size()) + " tiles");
    options.endFrame(window);
  }
  for (std::thread& worker : workers) worker.join();
  return options.finish(window, light);
}
