// Starting a program with a pipe to its standard input, on POSIX systems: what it reads is what
// was written, its end is its own exit status, a signal caught while its end is awaited loses
// nothing, and a process never started or already finished takes no writes and waits for no one.

#include <gtest/gtest.h>

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "DrawingChildProcess.h"
#include "TempDir.h"

namespace {

volatile sig_atomic_t caught = 0;

void noteSignal(int) {
  caught = 1;
}

TEST(ChildProcess, TheProgramReadsWhatWasWrittenAndEndsWithItsOwnStatus) {
  TempDir dir;
  const std::string out = (dir / "read").string();
  DrawingChildProcess idle;
  EXPECT_FALSE(idle.write("x", 1)) << "never started";
  EXPECT_FALSE(idle.finish().waited);

  DrawingChildProcess child;
  ASSERT_EQ(child.start({"/bin/sh", "-c", "cat > \"$0\"; exit 3", out}, 1 << 16),
            DrawingChildProcess::Start::started);
  const std::string written(100000, 'w');
  EXPECT_TRUE(child.write(written.data(), written.size()));
  const DrawingChildProcess::End end = child.finish();
  EXPECT_TRUE(end.waited);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, 3);
  std::ifstream file(out, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), written);
  EXPECT_FALSE(child.write("x", 1)) << "finished";

  // Finished already: nothing more to wait for, not even another child of this process that has
  // ended and is there to be waited for (here one of its own process group, which has exited).
  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) _exit(7);
  siginfo_t info{};
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(other), &info, WEXITED | WNOWAIT), 0);
  EXPECT_FALSE(child.finish().waited);
  EXPECT_FALSE(idle.finish().waited);
  int status = 0;
  EXPECT_EQ(waitpid(other, &status, 0), other) << "left to its own parent";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);
}

// A signal whose handler does not restart system calls, raised by the program itself once it has
// read to the end of its input: the wait it interrupts goes on to the program's own end.
TEST(ChildProcess, ASignalCaughtWhileWaitingLosesNothing) {
  struct sigaction handler {
  }, previous{};
  handler.sa_handler = noteSignal;
  sigemptyset(&handler.sa_mask);
  handler.sa_flags = 0;
  ASSERT_EQ(sigaction(SIGUSR1, &handler, &previous), 0);
  caught = 0;
  DrawingChildProcess child;
  ASSERT_EQ(child.start({"/bin/sh", "-c", "cat > /dev/null; kill -USR1 $PPID; sleep 0.2; exit 0"},
                        1 << 16),
            DrawingChildProcess::Start::started);
  const DrawingChildProcess::End end = child.finish();
  sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_EQ(caught, 1);
  EXPECT_TRUE(end.waited);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, 0);
}

}  // namespace

#endif
