// The render over MPI ranks in a job of one rank (no mpirun: MPI's singleton start): the tiles'
// order and cut, each tile traced whole and once, tiles already landed traced nowhere, and progress
// told of every tile once. tests/mpi/ranks_test.py runs it over many ranks and hosts.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "DrawingLightFrame.h"
#include "DrawingMpiRender.h"

namespace {

using Tile = DrawingMpiRender::Tile;

// A sample that depends on the pixel and the pass alone.
glm::dvec3 sampleOf(size_t x, size_t y, uint32_t pass) {
  return glm::dvec3(double(x) * 0.37 + double(pass) * 0.011, double(y) * 0.19, 1.0 / (1 + pass));
}

void traceInto(DrawingLightFrame& light, const Tile& tile, uint32_t pass) {
  for (size_t y = tile.y; y < tile.y + tile.height; ++y) {
    for (size_t x = tile.x; x < tile.x + tile.width; ++x) {
      light.addSample(x, y, sampleOf(x, y, pass), 0.5 + 0.25 * double(pass % 3));
    }
  }
}

TEST(MpiRender, TilesCoverTheFrameCutAtItsEdgesNearestTheCentreFirst) {
  // (width, height, size): the tiles' count, and the first tile (the centre's).
  const struct {
    size_t width, height, size, count;
    Tile first;
  } cases[] = {
      {320, 240, 32, 80, {128, 96, 32, 32}},
      {100, 50, 32, 8, {32, 0, 32, 32}},
      {5, 3, 8, 1, {0, 0, 5, 3}},
      {64, 64, 32, 4, {0, 0, 32, 32}},
  };
  for (const auto& c : cases) {
    const std::vector<Tile> tiles = DrawingMpiRender::tilesFromTheCentre(c.width, c.height, c.size);
    ASSERT_EQ(tiles.size(), c.count) << c.width << "x" << c.height;
    EXPECT_EQ(tiles[0].x, c.first.x);
    EXPECT_EQ(tiles[0].y, c.first.y);
    EXPECT_EQ(tiles[0].width, c.first.width);
    EXPECT_EQ(tiles[0].height, c.first.height);
    // Every pixel in exactly one tile, and the tiles' centres never further from the frame's.
    std::vector<int> covered(c.width * c.height, 0);
    long long last = -1;
    for (const Tile& tile : tiles) {
      EXPECT_EQ(tile.width, std::min(c.size, c.width - tile.x));
      EXPECT_EQ(tile.height, std::min(c.size, c.height - tile.y));
      for (size_t y = tile.y; y < tile.y + tile.height; ++y) {
        for (size_t x = tile.x; x < tile.x + tile.width; ++x) ++covered[y * c.width + x];
      }
      const long long dx = 2 * (long long)(tile.x + c.size / 2) - (long long)c.width,
                      dy = 2 * (long long)(tile.y + c.size / 2) - (long long)c.height;
      EXPECT_GE(dx * dx + dy * dy, last);
      last = dx * dx + dy * dy;
    }
    EXPECT_EQ(std::count(covered.begin(), covered.end(), 1), long(covered.size()));
  }
  EXPECT_TRUE(DrawingMpiRender::tilesFromTheCentre(10, 10, 0).empty());
}

TEST(MpiRender, OneRanksTilesAreOneThreadsSumsAndLandedTilesAreLeftAlone) {
  int argc = 1;
  char name[] = "mpi_render_tests";
  char* args[] = {name, nullptr};
  char** argv = args;
  DrawingMpiRender render(argc, argv);
  ASSERT_EQ(render.ranks(), 1);
  ASSERT_EQ(render.rank(), 0);
  const int width = 45, height = 37;
  const std::vector<Tile> tiles =
      DrawingMpiRender::tilesFromTheCentre(size_t(width), size_t(height), 8);
  DrawingLightFrame alone(width, height);
  for (const Tile& tile : tiles) {
    for (uint32_t pass = 3; pass < 3 + 5; ++pass) traceInto(alone, tile, pass);
  }
  // Tiles 0 and 4 landed before (a resumed render's), already in the frame.
  DrawingLightFrame shared(width, height);
  std::vector<bool> landed(tiles.size(), false);
  for (const size_t index : {size_t(0), size_t(4)}) {
    landed[index] = true;
    for (uint32_t pass = 3; pass < 3 + 5; ++pass) traceInto(shared, tiles[index], pass);
  }
  std::mutex mutex;
  std::vector<std::pair<size_t, uint32_t>> traced;  // (tile's x + y * width, pass)
  std::multiset<size_t> told;
  render.renderTiles(
      shared, tiles, 3, 5, 4,
      [&](DrawingLightFrame& into, const Tile& tile, uint32_t pass) {
        traceInto(into, tile, pass);
        const std::lock_guard<std::mutex> lock(mutex);
        traced.emplace_back(tile.x + tile.y * size_t(width), pass);
      },
      [&](const std::vector<Tile>& now) {
        for (const Tile& tile : now) told.insert(tile.x + tile.y * size_t(width));
      },
      landed, 0);
  // The pixels whose sums or counts are not `want`'s (one thread's), bit for bit.
  const auto differing = [&](const DrawingLightFrame& light, const DrawingLightFrame& want) {
    size_t count = 0;
    for (size_t y = 0; y < size_t(height); ++y) {
      for (size_t x = 0; x < size_t(width); ++x) {
        const DrawingLightFrame::Sum a = want.sum(x, y), b = light.sum(x, y);
        count += a.red != b.red || a.green != b.green || a.blue != b.blue || a.weight != b.weight ||
                 want.samples(x, y) != light.samples(x, y);
      }
    }
    return count;
  };
  const auto differingFromAlone = [&](const DrawingLightFrame& light) {
    return differing(light, alone);
  };
  EXPECT_EQ(differingFromAlone(shared), 0u);
  // Each tile not landed before: its passes once each, in order; told of once.
  ASSERT_EQ(traced.size(), (tiles.size() - 2) * 5);
  for (size_t index = 0; index < tiles.size(); ++index) {
    const size_t at = tiles[index].x + tiles[index].y * size_t(width);
    std::vector<uint32_t> passes;
    for (const auto& [where, pass] : traced) {
      if (where == at) passes.push_back(pass);
    }
    const std::vector<uint32_t> want =
        landed[index] ? std::vector<uint32_t>() : std::vector<uint32_t>({3, 4, 5, 6, 7});
    EXPECT_EQ(passes, want) << "tile " << index;
    EXPECT_EQ(told.count(at), landed[index] ? 0u : 1u) << "tile " << index;
  }

  // By passes, one rank: its passes over every tile, the sums its own, added to what was there
  // (passes 0 to 2 here, so the frame ends as one thread's of passes 0 to 7).
  DrawingLightFrame passes(width, height), whole(width, height);
  for (const Tile& tile : tiles) {
    for (uint32_t pass = 0; pass < 3; ++pass) traceInto(passes, tile, pass);
    for (uint32_t pass = 0; pass < 3 + 5; ++pass) traceInto(whole, tile, pass);
  }
  render.renderPasses(passes, tiles, 3, 5, 3, traceInto);
  EXPECT_EQ(differing(passes, whole), 0u);

  // By tiles with no progress to tell (the default), however short its interval: the same sums.
  DrawingLightFrame untold(width, height);
  render.renderTiles(untold, tiles, 3, 5, 2, traceInto, nullptr, {}, 0);
  EXPECT_EQ(differingFromAlone(untold), 0u);
}

}  // namespace
