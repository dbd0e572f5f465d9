#pragma once
// Crash tests: a child process does work (saves, edits) over and over and is
// killed with SIGKILL at a place the test chose; the parent then checks what
// the files hold. And a child whose files may grow only so far (RLIMIT_FSIZE), as
// on a full disk. Header only, POSIX; for test binaries of any layer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>

#include "platform/sys/kill_points.h"

namespace killtest {

// Runs work in children killed at the places where the file layers change the
// disk (platform/sys/kill_points.h). A first child does its set-up and runs
// work `span` times to count the places; then each of at most `runs` children
// does its set-up, runs work over and over and dies at one place, the places
// spread evenly over the span up to its last one (every place when there are
// no more than runs).
// check(run) runs in the parent after each kill. The moments are the test's
// own, so a loaded machine kills at the same places as an idle one.
inline void RunKilledAtPoints(int runs, int span, const std::function<void()>& setUpInChild,
                              const std::function<void()>& workInChild,
                              const std::function<void(int run)>& check) {
  // A child that reports one number through a pipe, or dies.
  auto spawn = [&](int64_t killAt, int64_t* places) -> int {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
      ::close(ready[0]);
      setUpInChild();
      const int64_t before = KillPointsPassed();
      ArmKillPoint(killAt);
      // Never more than a few spans: a child that passes them has lost its place.
      for (int i = 0; i < (killAt > 0 ? 4 * span : span); ++i) workInChild();
      ArmKillPoint(0);
      const int64_t passed = KillPointsPassed() - before;
      [[maybe_unused]] const ssize_t w = ::write(ready[1], &passed, sizeof passed);
      ::_exit(0);
    }
    ::close(ready[1]);
    int64_t passed = -1;
    const ssize_t got = ::read(ready[0], &passed, sizeof passed);
    ::close(ready[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (places) *places = got == sizeof passed ? passed : -1;
    return status;
  };
  int64_t places = 0;
  const int counted = spawn(0, &places);
  ASSERT_TRUE(WIFEXITED(counted) && WEXITSTATUS(counted) == 0) << "the counting child failed";
  ASSERT_GT(places, 0) << "the work changes no file";
  const int64_t kills = std::min<int64_t>(runs, places);
  for (int64_t run = 0; run < kills; ++run) {
    const int64_t at = (run + 1) * places / kills;
    SCOPED_TRACE("killed at place " + std::to_string(at) + " of " + std::to_string(places));
    const int status = spawn(at, nullptr);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the child did not die at its place (status " << status << ")";
    check(static_cast<int>(run));
    if (::testing::Test::HasFatalFailure() || ::testing::Test::HasNonfatalFailure()) return;
  }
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
