// The worker queue the recorders write through: jobs in order, at most three waiting, and a job
// that fails (or throws) or a stop from outside ending the queue.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "DrawingWorkQueue.h"

namespace {

TEST(WorkQueue, JobsRunInTheirOrderAndFinishWaitsForAll) {
  DrawingWorkQueue queue;
  EXPECT_FALSE(queue.add([] { return true; })) << "not started";
  std::vector<int> ran;  // the worker's alone until finish()
  for (int round = 0; round < 2; ++round) {
    queue.start();
    EXPECT_TRUE(queue.running());
    for (int i = 0; i < 20; ++i) {
      EXPECT_TRUE(queue.add([&ran, i] {
        ran.push_back(i);
        return true;
      }));
    }
    EXPECT_TRUE(queue.finish());
    EXPECT_FALSE(queue.running());
    ASSERT_EQ(ran.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(ran[i], i);
    ran.clear();
  }
}

// While the worker is busy with one job, three more are taken at once and a fifth waits for room:
// it cannot return before the busy job ends. The busy job holds the worker until the fifth add
// returns, or for half a second when (as it should) it does not.
TEST(WorkQueue, AtMostThreeJobsWait) {
  static_assert(DrawingWorkQueue::kMostWaiting == 3);
  std::mutex mutex;  // before the queue, so that its worker has ended before these go
  std::condition_variable changed;
  bool firstTaken = false, fifthAdded = false, fifthAddedDuringFirst = true;
  int added = 0, addedDuringFirst = -1;
  DrawingWorkQueue queue;
  queue.start();
  ASSERT_TRUE(queue.add([&] {
    std::unique_lock<std::mutex> lock(mutex);
    firstTaken = true;
    changed.notify_all();
    // Three adds find room at once (a bound only so that a queue with less room fails, not hangs).
    changed.wait_for(lock, std::chrono::seconds(10), [&] { return added == 3; });
    changed.wait_for(lock, std::chrono::milliseconds(500), [&] { return fifthAdded; });
    addedDuringFirst = added;
    fifthAddedDuringFirst = fifthAdded;
    return true;
  }));
  {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return firstTaken; });  // the worker holds it; the queue is empty
  }
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(queue.add([] { return true; }));
    const std::lock_guard<std::mutex> lock(mutex);
    ++added;
    changed.notify_all();
  }
  std::thread fifth([&] {
    EXPECT_TRUE(queue.add([] { return true; }));
    const std::lock_guard<std::mutex> lock(mutex);
    fifthAdded = true;
    changed.notify_all();
  });
  fifth.join();
  EXPECT_TRUE(queue.finish());
  EXPECT_EQ(addedDuringFirst, 3);
  EXPECT_FALSE(fifthAddedDuringFirst);
}

TEST(WorkQueue, AFailingOrThrowingJobOrAStopEndsTheQueue) {
  for (const int how : {0, 1, 2}) {
    SCOPED_TRACE(how);
    DrawingWorkQueue queue;
    queue.start();
    std::atomic<bool> laterRan{false};
    if (how == 0) {
      ASSERT_TRUE(queue.add([] { return false; }));
    } else if (how == 1) {
      ASSERT_TRUE(queue.add([]() -> bool { throw std::runtime_error("no"); }));
    } else {
      queue.stop();
    }
    queue.add([&] {
      laterRan = true;
      return true;
    });
    EXPECT_FALSE(queue.finish());
    EXPECT_FALSE(laterRan.load());
    EXPECT_FALSE(queue.add([] { return true; }));
    queue.start();  // afresh
    EXPECT_TRUE(queue.add([] { return true; }));
    EXPECT_TRUE(queue.finish());
  }
}

}  // namespace
