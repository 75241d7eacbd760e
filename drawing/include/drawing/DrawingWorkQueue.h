#pragma once

// A worker thread fed through a short queue, so that a loop hands work over and goes on: the
// loop is held up only while the queue is full (kMostWaiting jobs waiting), never by the work
// itself, and never grows it without bound. Jobs run one at a time, in the order they came. A
// job that returns false (or throws) stops the queue: what is waiting is dropped and add()
// returns false from then on. The recorders write through one; so can a program's own.

#include <cstddef>
#include <functional>
#include <memory>

class DrawingWorkQueue {
 public:
  // How many jobs may wait before add() waits for room: enough to smooth out a slow job, few
  // enough that a loop that outruns its worker soon feels it.
  static constexpr size_t kMostWaiting = 3;

  DrawingWorkQueue();
  DrawingWorkQueue(const DrawingWorkQueue&) = delete;
  DrawingWorkQueue& operator=(const DrawingWorkQueue&) = delete;
  // Runs what is queued first (finish()).
  ~DrawingWorkQueue();

  // Starts the worker (after a finish(), afresh: nothing failed, nothing waiting).
  void start();
  bool running() const;
  // Queues `job`, waiting while kMostWaiting are waiting already. False, and `job` dropped, when
  // the queue is not running or has stopped.
  bool add(std::function<bool()> job);
  // Stops the queue from outside its jobs: what is waiting is dropped, add() returns false.
  void stop();
  // Runs what is queued, then ends the worker; false when a job failed or stop() was called.
  bool finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};
