// The test programs' main: GoogleTest's, plus a guard that fails the run when the process ends
// while a test is still running. Code under test that calls exit(0) would otherwise end the
// program with status 0 and a half-run suite would pass.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string runningTest;  // "Suite.Name" while a test runs, empty otherwise

class RunningTestTracker : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo& info) override {
    runningTest = std::string(info.test_suite_name()) + "." + info.name();
  }
  void OnTestEnd(const ::testing::TestInfo&) override { runningTest.clear(); }
};

void failIfATestIsRunning() {
  if (runningTest.empty()) return;
  std::fprintf(stderr, "\nThe process ended inside the test %s: failing the run.\n",
               runningTest.c_str());
  std::fflush(stderr);
  std::_Exit(99);
}

bool isDeathTestChild(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strstr(argv[i], "internal_run_death_test") != nullptr) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // A death test's child is meant to end inside its test. (Checked before GoogleTest takes its
  // own flags out of argv.)
  const bool deathTestChild = isDeathTestChild(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  if (!deathTestChild) {
    ::testing::UnitTest::GetInstance()->listeners().Append(new RunningTestTracker);
    std::atexit(failIfATestIsRunning);
  }
  return RUN_ALL_TESTS();
}
