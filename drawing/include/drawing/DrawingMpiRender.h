#pragma once

// A light frame's render shared by the ranks of an MPI job (drawing::mpi, built when an MPI is
// installed): by tiles, handed out one at a time as ranks ask, so fast and slow ranks finish
// together, each tile's sums reaching rank 0 exactly as one process makes them; or by passes,
// each rank tracing its share of the passes over the whole frame, rank 0 getting the sum of
// every rank's sums. In each rank the tracer's own threads trace; only the thread that made the
// render calls MPI (MPI_THREAD_FUNNELED). Rank 0 alone is told of tiles as they land, so it alone
// needs a window; the others need no display. The header needs no MPI headers.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DrawingLightFrame.h"

class DrawingMpiRender {
 public:
  // A rectangle of the frame, cut at its edges.
  struct Tile {
    size_t x = 0, y = 0, width = 0, height = 0;
  };
  // Traces pass `pass` of every pixel of `tile` into `light`. Called on the rank's worker
  // threads, at once for distinct tiles; a tile's passes come in order on one thread.
  using Trace = std::function<void(DrawingLightFrame& light, const Tile& tile, uint32_t pass)>;
  // On rank 0, on the render's thread, at least every `progressInterval` milliseconds while
  // tracing: the tiles whose sums are whole in rank 0's frame since the last call (perhaps none).
  // Resolve them into a window, take its input, present. Keep it short: tiles are handed out
  // between calls.
  using Progress = std::function<void(const std::vector<Tile>& landed)>;

  // Starts MPI with MPI_Init_thread, asking for MPI_THREAD_FUNNELED, unless the program has
  // already started it (then it is left running at the end); a run without mpirun is a job of
  // one rank. An MPI that cannot give the threads that level ends the job with the reason.
  DrawingMpiRender(int& argc, char**& argv);
  // Ends MPI when this started it.
  ~DrawingMpiRender();
  DrawingMpiRender(const DrawingMpiRender&) = delete;
  DrawingMpiRender& operator=(const DrawingMpiRender&) = delete;

  // This process's rank, 0 to ranks() - 1, and the job's count.
  int rank() const;
  int ranks() const;
  // "rank 2 of 4 on HOST": how this rank names itself in messages.
  std::string name() const;

  // The frame's tiles of size × size pixels (the last in a row or column cut at the edge),
  // nearest the centre first, as interactive renderers show them.
  static std::vector<Tile> tilesFromTheCentre(size_t width, size_t height, size_t size);

  // Every rank calls this with a frame of the same size and the same tiles and passes. Each tile
  // is traced whole (passes firstPass to firstPass + passes - 1, in order) by one thread of one
  // rank, on `threads` threads a rank (at least 1). On rank 0 each tile's sums are added to
  // `light`'s, so pixels without samples before get exactly what one process would give them;
  // on the others `light` is the tracing's room (cleared first) and is left as it is. Rank 0's
  // `light` only ever holds whole tiles (its own threads trace into a frame of their own) and only
  // the calling thread writes it, so `progress` may save it as a checkpoint. On rank 0,
  // `alreadyLanded` (empty, or a mark a tile) names the tiles already whole in `light`, a resumed
  // render's: they are traced nowhere. Returns on rank 0 when every tile has landed, on the
  // others when no tile is left to them.
  void renderTiles(DrawingLightFrame& light, const std::vector<Tile>& tiles, uint32_t firstPass,
                   uint32_t passes, unsigned threads, const Trace& trace,
                   const Progress& progress = nullptr, const std::vector<bool>& alreadyLanded = {},
                   int progressInterval = 16);
  // Rank r of R traces passes firstPass + r, firstPass + r + R, ... over every tile (each tile's
  // on one of its threads, in order); then the ranks' sums are added up into rank 0's `light`
  // (its sums before included). Each rank's sums are exact; adding R of them rounds once a rank
  // (the guide states the bound). Counts and integral weights add exactly. On the other ranks
  // `light` is cleared first and ends with that rank's own sums.
  void renderPasses(DrawingLightFrame& light, const std::vector<Tile>& tiles, uint32_t firstPass,
                    uint32_t passes, unsigned threads, const Trace& trace);

  // Prints "NAME failed: why" (NAME as name() gives it) on the standard error and ends the whole
  // job with status 1 (MPI_Abort), as a rank that cannot go on must.
  [[noreturn]] void fail(const std::string& why) const;

 private:
  struct State;
  std::unique_ptr<State> state;
};
