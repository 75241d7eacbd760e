// The worker queue: one thread, a short queue of jobs, and the room to wait for.

#include "DrawingWorkQueue.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

// Runs jobs one at a time, in the order added, on a single worker thread. add() blocks while the
// queue is full, and the worker signals roomLeft after taking a job. A job that returns false or
// throws stops the queue, which drops the waiting jobs and makes add() refuse more. `stopping`
// lets the worker drain the queue first, while `stopped` ends it without running what waits; the
// mutex guards both flags and the queue.
struct DrawingWorkQueue::State {
  std::thread worker;
  std::mutex mutex;
  std::condition_variable work, roomLeft;
  std::deque<std::function<bool()>> queue;
  bool stopping = false, stopped = false;

  // Marks the queue stopped and drops what waits; called with `mutex` held.
  void stopLocked() {
    stopped = true;
    queue.clear();
    roomLeft.notify_all();
  }

  void run() {
    for (;;) {
      std::function<bool()> job;
      {
        std::unique_lock<std::mutex> lock(mutex);
        work.wait(lock, [this] { return !queue.empty() || stopping || stopped; });
        if (queue.empty() || stopped) return;
        job = std::move(queue.front());
        queue.pop_front();
      }
      // The job runs with the mutex released, so others can add or stop meanwhile.
      roomLeft.notify_one();
      bool done = false;
      try {
        done = job();
      } catch (...) {
        done = false;
      }
      if (!done) {
        std::lock_guard<std::mutex> lock(mutex);
        stopLocked();
        return;
      }
    }
  }
};

DrawingWorkQueue::DrawingWorkQueue() : state_(std::make_unique<State>()) {}

DrawingWorkQueue::~DrawingWorkQueue() {
  finish();
}

void DrawingWorkQueue::start() {
  // Joins an earlier worker first, since assigning to a joinable std::thread terminates the
  // program.
  finish();
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stopping = false;
    state_->stopped = false;
    state_->queue.clear();
  }
  // The worker holds a plain pointer to the state, which stays valid because the destructor joins
  // through finish().
  state_->worker = std::thread([state = state_.get()] { state->run(); });
}

bool DrawingWorkQueue::running() const {
  return state_->worker.joinable();
}

bool DrawingWorkQueue::add(std::function<bool()> job) {
  if (!running()) return false;
  std::unique_lock<std::mutex> lock(state_->mutex);
  state_->roomLeft.wait(lock,
                        [this] { return state_->queue.size() < kMostWaiting || state_->stopped; });
  // The wait also ends on a stop, so the flag is checked again before queueing.
  if (state_->stopped) return false;
  state_->queue.push_back(std::move(job));
  state_->work.notify_one();
  return true;
}

void DrawingWorkQueue::stop() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->stopLocked();
  state_->work.notify_one();
}

bool DrawingWorkQueue::finish() {
  if (running()) {
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      state_->stopping = true;
    }
    state_->work.notify_one();
    state_->worker.join();
  }
  std::lock_guard<std::mutex> lock(state_->mutex);
  // False when a job failed or stop() was called; the flag stays set until the next start().
  return !state_->stopped;
}
