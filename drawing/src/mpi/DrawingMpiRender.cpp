// A light frame's render over MPI ranks: rank 0 hands out tiles as ranks ask for them (a finished
// tile's sums asking for the next), traces tiles itself on its own threads, and adds each tile's
// sums into its frame as they land; or each rank traces its passes and the sums are reduced.

#include "DrawingMpiRender.h"

#include <mpi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

// Messages: a rank's first request for tiles (how many), a finished tile's sums (which also asks
// for one more), and rank 0's answer to each asking (a tile's index, or -1: none left).
constexpr int kRequestTag = 1;
constexpr int kResultTag = 2;
constexpr int kTileTag = 3;
// How long the render's thread waits between looks at the network (its own threads' tiles wake
// it at once): on rank 0, which answers every rank, briefly; on the others, which keep a tile in
// hand, longer, so their threads keep the cores (a quarter of a millisecond there cost 4 ranks on
// 4 cores a fifth of their throughput).
constexpr auto kRootPoll = std::chrono::microseconds(250);
constexpr auto kPoll = std::chrono::microseconds(1000);
// Passes' sums are reduced this many pixels at a time, so a large frame needs no second copy.
constexpr size_t kReducedPixels = 65536;
// Doubles a pixel takes on the wire: its three weighted sums, its weight and its count (exact
// in a double up to 2^53).
constexpr size_t kPixelDoubles = 5;

void putPixel(const DrawingLightFrame& light, size_t x, size_t y, double* out) {
  const DrawingLightFrame::Sum sum = light.sum(x, y);
  out[0] = sum.red;
  out[1] = sum.green;
  out[2] = sum.blue;
  out[3] = sum.weight;
  out[4] = static_cast<double>(light.samples(x, y));
}

void addPixel(DrawingLightFrame& light, size_t x, size_t y, const double* in) {
  const double count = std::min(in[4], 4294967295.0);
  light.addSum(x, y, {in[0], in[1], in[2], in[3]}, static_cast<uint32_t>(count));
}

// The first failure of the rank's threads, for the render's thread to report.
class FirstFailure {
 public:
  void record(const std::string& why) {
    const std::lock_guard<std::mutex> lock(mutex);
    if (message.empty()) message = why;
    failed = true;
  }
  bool happened() const { return failed; }
  std::string why() {
    const std::lock_guard<std::mutex> lock(mutex);
    return message;
  }

 private:
  std::atomic<bool> failed{false};
  std::mutex mutex;
  std::string message;
};

// Runs `work` and records what it throws.
template <typename Work>
void guarded(FirstFailure& failure, Work&& work) {
  try {
    work();
  } catch (const std::exception& error) {
    failure.record(error.what());
  } catch (...) {
    failure.record("an exception that is no std::exception");
  }
}

}  // namespace

struct DrawingMpiRender::State {
  bool started = false;  // MPI_Init_thread was ours, so MPI_Finalize is too
  int rank = 0;
  int ranks = 1;
  std::string host;
};

DrawingMpiRender::DrawingMpiRender(int& argc, char**& argv) : state(std::make_unique<State>()) {
  int initialised = 0;
  MPI_Initialized(&initialised);
  int provided = MPI_THREAD_SINGLE;
  if (!initialised) {
    MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
    state->started = true;
  } else {
    MPI_Query_thread(&provided);
  }
  MPI_Comm_rank(MPI_COMM_WORLD, &state->rank);
  MPI_Comm_size(MPI_COMM_WORLD, &state->ranks);
  char host[MPI_MAX_PROCESSOR_NAME] = {};
  int length = 0;
  MPI_Get_processor_name(host, &length);
  state->host.assign(host, static_cast<size_t>(std::max(length, 0)));
  if (provided < MPI_THREAD_FUNNELED) {
    fail("this MPI gives threads less than MPI_THREAD_FUNNELED, which the tracer's threads need");
  }
}

DrawingMpiRender::~DrawingMpiRender() {
  int finalised = 0;
  MPI_Finalized(&finalised);
  if (state->started && !finalised) MPI_Finalize();
}

int DrawingMpiRender::rank() const {
  return state->rank;
}

int DrawingMpiRender::ranks() const {
  return state->ranks;
}

std::string DrawingMpiRender::name() const {
  return "rank " + std::to_string(state->rank) + " of " + std::to_string(state->ranks) + " on " +
         state->host;
}

void DrawingMpiRender::fail(const std::string& why) const {
  std::fprintf(stderr, "%s failed: %s\n", name().c_str(), why.c_str());
  std::fflush(stderr);
  MPI_Abort(MPI_COMM_WORLD, 1);
  std::abort();  // MPI_Abort does not return; this keeps [[noreturn]] true if it ever did
}

std::vector<DrawingMpiRender::Tile> DrawingMpiRender::tilesFromTheCentre(size_t width,
                                                                         size_t height,
                                                                         size_t size) {
  std::vector<Tile> tiles;
  if (size == 0) return tiles;
  for (size_t top = 0; top < height; top += size) {
    for (size_t left = 0; left < width; left += size) {
      tiles.push_back({left, top, std::min(size, width - left), std::min(size, height - top)});
    }
  }
  // Twice the distance of a full tile's centre from the frame's, as whole numbers.
  const auto distance = [&](const Tile& tile) {
    const long long dx =
        2 * static_cast<long long>(tile.x + size / 2) - static_cast<long long>(width);
    const long long dy =
        2 * static_cast<long long>(tile.y + size / 2) - static_cast<long long>(height);
    return dx * dx + dy * dy;
  };
  std::stable_sort(tiles.begin(), tiles.end(),
                   [&](const Tile& a, const Tile& b) { return distance(a) < distance(b); });
  return tiles;
}

namespace {

// Rank 0's description of the work, which every rank's must match.
void agree(const DrawingMpiRender& render, const DrawingLightFrame& light,
           const std::vector<DrawingMpiRender::Tile>& tiles, uint32_t firstPass, uint32_t passes,
           bool byPasses) {
  // (A rank sharing by passes beside one by tiles would wait for the other for ever.)
  const unsigned long long mine[] = {light.width(), light.height(), tiles.size(),
                                     firstPass,     passes,         byPasses};
  unsigned long long rootOnes[std::size(mine)];
  std::copy(std::begin(mine), std::end(mine), rootOnes);
  MPI_Bcast(rootOnes, static_cast<int>(std::size(mine)), MPI_UNSIGNED_LONG_LONG, 0, MPI_COMM_WORLD);
  if (!std::equal(std::begin(mine), std::end(mine), rootOnes)) {
    const auto describe = [](const unsigned long long* work) {
      return std::to_string(work[0]) + " x " + std::to_string(work[1]) + " pixels in " +
             std::to_string(work[2]) + " tiles, passes from " + std::to_string(work[3]) + ", " +
             std::to_string(work[4]) + " of them, by " + (work[5] ? "passes" : "tiles");
    };
    render.fail("its render is " + describe(mine) + ", rank 0's " + describe(rootOnes));
  }
}

void traceTile(DrawingLightFrame& light, const DrawingMpiRender::Tile& tile, uint32_t firstPass,
               uint32_t passes, const DrawingMpiRender::Trace& trace) {
  for (uint32_t pass = 0; pass < passes; ++pass) trace(light, tile, firstPass + pass);
}

}  // namespace

void DrawingMpiRender::renderTiles(DrawingLightFrame& light, const std::vector<Tile>& tiles,
                                   uint32_t firstPass, uint32_t passes, unsigned threads,
                                   const Trace& trace, const Progress& progress,
                                   const std::vector<bool>& alreadyLanded, int progressInterval) {
  agree(*this, light, tiles, firstPass, passes, false);
  threads = std::max(1u, threads);
  FirstFailure failure;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::thread> workers;
  const auto joinAll = [&] {
    for (std::thread& worker : workers) worker.join();
  };

  if (state->rank == 0) {
    // The tiles not yet handed out, shared by this rank's threads and the other ranks; those
    // already landed are none of them.
    if (!alreadyLanded.empty() && alreadyLanded.size() != tiles.size()) {
      fail("it was told of " + std::to_string(alreadyLanded.size()) + " landed tiles' marks for " +
           std::to_string(tiles.size()) + " tiles");
    }
    const auto landedBefore = [&](size_t index) {
      return !alreadyLanded.empty() && alreadyLanded[index];
    };
    size_t next = 0;
    const auto take = [&]() -> int {
      const std::lock_guard<std::mutex> lock(mutex);
      while (next < tiles.size() && landedBefore(next)) ++next;
      return next < tiles.size() ? static_cast<int>(next++) : -1;
    };
    // This rank's threads trace into a frame of their own, and this thread adds each finished
    // tile to `light`, as it does the other ranks': so `light` only ever holds whole tiles, and
    // only this thread writes it (a progress call may save it, or resolve any part of it).
    DrawingLightFrame traced(static_cast<int>(light.width()), static_cast<int>(light.height()));
    std::vector<size_t> landedHere;  // traced by this rank's threads, not yet added
    for (unsigned t = 0; t < threads; ++t) {
      workers.emplace_back([&] {
        guarded(failure, [&] {
          for (int index = take(); index >= 0 && !failure.happened(); index = take()) {
            traceTile(traced, tiles[size_t(index)], firstPass, passes, trace);
            const std::lock_guard<std::mutex> lock(mutex);
            landedHere.push_back(size_t(index));
            changed.notify_one();
          }
        });
      });
    }
    size_t landed = size_t(std::count(alreadyLanded.begin(), alreadyLanded.end(), true));
    int asked = 0;  // ranks whose first request has come
    std::vector<Tile> told;
    std::vector<double> message;
    auto lastProgress = std::chrono::steady_clock::now();
    // What the caller's progress throws ends the job with its reason, as a worker's would: it
    // cannot unwind past this rank's running threads.
    const auto tell = [&](const std::vector<Tile>& landedTiles) {
      guarded(failure, [&] { progress(landedTiles); });
      if (failure.happened()) fail(failure.why());
    };
    const auto answer = [&](int rank) {
      int index = take();
      MPI_Send(&index, 1, MPI_INT, rank, kTileTag, MPI_COMM_WORLD);
    };
    while (landed < tiles.size() || asked < state->ranks - 1) {
      if (failure.happened()) fail(failure.why());
      bool busy = false;
      int waiting = 0;
      MPI_Status status;
      MPI_Iprobe(MPI_ANY_SOURCE, MPI_ANY_TAG, MPI_COMM_WORLD, &waiting, &status);
      if (waiting) {
        busy = true;
        if (status.MPI_TAG == kRequestTag) {
          int count = 0;
          MPI_Recv(&count, 1, MPI_INT, status.MPI_SOURCE, kRequestTag, MPI_COMM_WORLD,
                   MPI_STATUS_IGNORE);
          ++asked;
          for (int i = 0; i < count; ++i) answer(status.MPI_SOURCE);
        } else if (status.MPI_TAG == kResultTag) {
          int size = 0;
          MPI_Get_count(&status, MPI_DOUBLE, &size);
          message.resize(size_t(std::max(size, 0)));
          MPI_Recv(message.data(), size, MPI_DOUBLE, status.MPI_SOURCE, kResultTag, MPI_COMM_WORLD,
                   MPI_STATUS_IGNORE);
          const double index = message.empty() ? -1 : message[0];
          if (!(index >= 0 && index < double(tiles.size()))) {
            fail("rank " + std::to_string(status.MPI_SOURCE) + " sent a tile that is none");
          }
          const Tile& tile = tiles[size_t(index)];
          if (message.size() != 1 + tile.width * tile.height * kPixelDoubles) {
            fail("rank " + std::to_string(status.MPI_SOURCE) + " sent a tile of another size");
          }
          const double* in = message.data() + 1;
          for (size_t y = tile.y; y < tile.y + tile.height; ++y) {
            for (size_t x = tile.x; x < tile.x + tile.width; ++x, in += kPixelDoubles) {
              addPixel(light, x, y, in);
            }
          }
          told.push_back(tile);
          ++landed;
          answer(status.MPI_SOURCE);
        } else {
          fail("rank " + std::to_string(status.MPI_SOURCE) + " sent a message of tag " +
               std::to_string(status.MPI_TAG) + ", which is none of the render's");
        }
      }
      std::vector<size_t> tracedHere;
      {
        std::unique_lock<std::mutex> lock(mutex);
        if (!busy && landedHere.empty()) changed.wait_for(lock, kRootPoll);
        tracedHere.swap(landedHere);
      }
      for (const size_t index : tracedHere) {
        const Tile& tile = tiles[index];
        for (size_t y = tile.y; y < tile.y + tile.height; ++y) {
          for (size_t x = tile.x; x < tile.x + tile.width; ++x) {
            light.addSum(x, y, traced.sum(x, y), traced.samples(x, y));
          }
        }
        told.push_back(tile);
        ++landed;
      }
      const auto now = std::chrono::steady_clock::now();
      if (progress && now - lastProgress >= std::chrono::milliseconds(progressInterval)) {
        tell(told);
        told.clear();
        lastProgress = now;
      }
    }
    joinAll();
    if (failure.happened()) fail(failure.why());
    if (progress && !told.empty()) tell(told);
    return;
  }

  // Another rank: asks for as many tiles as it has threads, and one more, so that a thread that
  // finishes finds the next tile here while its sums travel.
  light.clear();
  std::deque<size_t> assigned;
  std::vector<size_t> finished;
  bool closed = false;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      guarded(failure, [&] {
        while (true) {
          size_t index = 0;
          {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return closed || !assigned.empty(); });
            if (assigned.empty()) return;
            index = assigned.front();
            assigned.pop_front();
          }
          traceTile(light, tiles[index], firstPass, passes, trace);
          const std::lock_guard<std::mutex> lock(mutex);
          finished.push_back(index);
          changed.notify_all();
        }
      });
    });
  }
  const auto close = [&] {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      closed = true;
    }
    changed.notify_all();
  };
  int request = static_cast<int>(threads) + 1;
  MPI_Send(&request, 1, MPI_INT, 0, kRequestTag, MPI_COMM_WORLD);
  int answers = request;  // answers still to come
  size_t tracing = 0;     // tiles assigned here whose sums have not been sent
  std::vector<double> message;
  while (answers > 0 || tracing > 0) {
    if (failure.happened()) {
      close();
      fail(failure.why());
    }
    bool busy = false;
    int waiting = 0;
    MPI_Iprobe(0, kTileTag, MPI_COMM_WORLD, &waiting, MPI_STATUS_IGNORE);
    if (waiting) {
      busy = true;
      int index = -1;
      MPI_Recv(&index, 1, MPI_INT, 0, kTileTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
      --answers;
      if (index >= 0) {
        if (size_t(index) >= tiles.size()) fail("rank 0 handed out a tile that is none");
        ++tracing;
        const std::lock_guard<std::mutex> lock(mutex);
        assigned.push_back(size_t(index));
        changed.notify_all();
      }
    }
    std::vector<size_t> done;
    {
      std::unique_lock<std::mutex> lock(mutex);
      if (!busy && finished.empty()) changed.wait_for(lock, kPoll);
      done.swap(finished);
    }
    for (const size_t index : done) {
      const Tile& tile = tiles[index];
      message.resize(1 + tile.width * tile.height * kPixelDoubles);
      message[0] = double(index);
      double* out = message.data() + 1;
      for (size_t y = tile.y; y < tile.y + tile.height; ++y) {
        for (size_t x = tile.x; x < tile.x + tile.width; ++x, out += kPixelDoubles) {
          putPixel(light, x, y, out);
        }
      }
      MPI_Send(message.data(), static_cast<int>(message.size()), MPI_DOUBLE, 0, kResultTag,
               MPI_COMM_WORLD);
      --tracing;
      ++answers;
    }
  }
  close();
  joinAll();
  if (failure.happened()) fail(failure.why());
}

void DrawingMpiRender::renderPasses(DrawingLightFrame& light, const std::vector<Tile>& tiles,
                                    uint32_t firstPass, uint32_t passes, unsigned threads,
                                    const Trace& trace) {
  agree(*this, light, tiles, firstPass, passes, true);
  threads = std::max(1u, threads);
  if (state->rank != 0) light.clear();
  const uint32_t ranks = static_cast<uint32_t>(state->ranks),
                 rank = static_cast<uint32_t>(state->rank);
  FirstFailure failure;
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      guarded(failure, [&] {
        for (size_t index = next++; index < tiles.size() && !failure.happened(); index = next++) {
          for (uint32_t pass = rank; pass < passes; pass += ranks) {
            trace(light, tiles[index], firstPass + pass);
          }
        }
      });
    });
  }
  for (std::thread& worker : workers) worker.join();
  if (failure.happened()) fail(failure.why());

  // A block of pixels at a time, so a large frame needs no second copy: the other ranks' sums
  // added up on rank 0, which adds them to its own.
  const size_t width = light.width(), pixels = width * light.height();
  std::vector<double> block(std::min(pixels, kReducedPixels) * kPixelDoubles);
  for (size_t first = 0; first < pixels; first += kReducedPixels) {
    const size_t count = std::min(kReducedPixels, pixels - first);
    const int doubles = static_cast<int>(count * kPixelDoubles);
    if (state->rank == 0) {
      std::fill(block.begin(), block.end(), 0.0);
      MPI_Reduce(MPI_IN_PLACE, block.data(), doubles, MPI_DOUBLE, MPI_SUM, 0, MPI_COMM_WORLD);
      for (size_t i = 0; i < count; ++i) {
        addPixel(light, (first + i) % width, (first + i) / width, block.data() + i * kPixelDoubles);
      }
    } else {
      for (size_t i = 0; i < count; ++i) {
        putPixel(light, (first + i) % width, (first + i) / width, block.data() + i * kPixelDoubles);
      }
      MPI_Reduce(block.data(), nullptr, doubles, MPI_DOUBLE, MPI_SUM, 0, MPI_COMM_WORLD);
    }
  }
}
