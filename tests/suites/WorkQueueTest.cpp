// The worker queue the recorders write through: jobs in order, at most three waiting, and a job
// that fails (or throws) or a stop from outside ending the queue.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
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

// While the worker is busy with one job and three wait, the next add waits for room: it cannot
// have returned before the busy job ends.
TEST(WorkQueue, AtMostThreeJobsWait) {
  static_assert(DrawingWorkQueue::kMostWaiting == 3);
  DrawingWorkQueue queue;
  queue.start();
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  std::atomic<bool> fifthAdded{false}, fifthAddedDuringFirst{true};
  ASSERT_TRUE(queue.add([&] {
    open.wait();
    fifthAddedDuringFirst = fifthAdded.load();
    return true;
  }));
  // The worker takes the first (and holds it); three more fill the queue.

  ASSERT_TRUE(queue.add([&] { return true; }));
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(queue.add([] { return true; }));
  std::thread fifth([&] {
    EXPECT_TRUE(queue.add([] { return true; }));
    fifthAdded = true;
  });
  gate.set_value();
  fifth.join();
  EXPECT_TRUE(queue.finish());
  EXPECT_FALSE(fifthAddedDuringFirst.load());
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
