// The list of what is finished when the process ends through exit().

#include "DrawingExitFinisher.h"

#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace {

struct Steps {
  std::mutex mutex;
  std::vector<std::pair<const void*, std::function<void()>>> steps;
  bool registered = false;
};

// Made on first use, before the exit handler is registered, so it is destroyed after the
// handler has run.
Steps& steps() {
  static Steps instance;
  return instance;
}

void runSteps() {
  for (;;) {
    std::function<void()> step;
    {
      std::lock_guard<std::mutex> lock(steps().mutex);
      if (steps().steps.empty()) return;
      step = std::move(steps().steps.back().second);
      steps().steps.pop_back();
    }
    step();
  }
}

}  // namespace

void DrawingExitFinisher::add(const void* owner, std::function<void()> finish) {
  Steps& all = steps();
  std::lock_guard<std::mutex> lock(all.mutex);
  if (!all.registered) {
    std::atexit(runSteps);
    all.registered = true;
  }
  for (auto& step : all.steps) {
    if (step.first == owner) {
      step.second = std::move(finish);
      return;
    }
  }
  all.steps.emplace_back(owner, std::move(finish));
}

void DrawingExitFinisher::remove(const void* owner) {
  Steps& all = steps();
  std::lock_guard<std::mutex> lock(all.mutex);
  for (auto step = all.steps.begin(); step != all.steps.end(); ++step) {
    if (step->first == owner) {
      all.steps.erase(step);
      return;
    }
  }
}
