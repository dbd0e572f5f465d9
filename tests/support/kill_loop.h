#pragma once
// Crash tests: a child process does work (saves, edits) over and over and is
// killed with SIGKILL at a random moment; the parent then checks what the
// files hold. And a child whose files may grow only so far (RLIMIT_FSIZE), as
// on a full disk. Header only, POSIX; for test binaries of any layer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <thread>

namespace killtest {

// Runs work in a child `runs` times; each child signals once its set-up is
// done and is killed at a random point of [0, maxDelay) after that. check(run)
// runs in the parent after each kill. The seed is printed on failure.
inline void RunKilled(int runs, std::chrono::microseconds maxDelay,
                      const std::function<void()>& setUpInChild,
                      const std::function<void()>& workInChild,
                      const std::function<void(int run)>& check, uint32_t seed = 0) {
  if (seed == 0) seed = std::random_device{}();
  SCOPED_TRACE("kill seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int64_t> delay(0, maxDelay.count() - 1);
  for (int run = 0; run < runs; ++run) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      setUpInChild();
      const char byte = 1;
      [[maybe_unused]] const ssize_t w = ::write(ready[1], &byte, 1);
      for (;;) workInChild();
    }
    ::close(ready[1]);
    char byte = 0;
    const ssize_t got = ::read(ready[0], &byte, 1);
    ::close(ready[0]);
    if (got == 1) std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(got, 1) << "the child died during its set-up (run " << run << ")";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the child ended on its own (run " << run << ")";
    check(run);
    if (::testing::Test::HasFatalFailure() || ::testing::Test::HasNonfatalFailure()) return;
  }
}

// A window for the random kills that spans a few runs of work however fast
// the machine is today: four times its mean duration over `times` runs, at
// least `least`.
inline std::chrono::microseconds KillWindow(
    const std::function<void()>& work, int times = 3,
    std::chrono::microseconds least = std::chrono::microseconds(20000)) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < times; ++i) work();
  const auto mean = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - start) / times;
  return std::max(least, 4 * mean);
}

// Runs work in a child whose files cannot grow past maxBytes (writes beyond
// fail as on a full disk); the child's result (0..255) comes back.
inline int RunWithFileLimit(int64_t maxBytes, const std::function<int()>& work) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{static_cast<rlim_t>(maxBytes), static_cast<rlim_t>(maxBytes)};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(254);
    ::_exit(work() & 0xFF);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs work in a child that is killed right after it (no destructors, no
// write-back at exit); work gives false when it could not do its part.
inline void RunThenDie(const std::function<bool()>& work) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!work()) ::_exit(3);
    ::raise(SIGKILL);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child could not do its work";
}

}  // namespace killtest
