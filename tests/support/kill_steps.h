#pragma once
// Crash tests at chosen steps: a child process does its work and is killed
// (SIGKILL) right before its n-th write or length change of a file, as the
// file layer's instrumentation reports them; the parent then checks what the
// files hold. The steps are counted, never timed, so a loaded machine kills
// at the same places. POSIX; for test binaries that link the file layer.
// (kill_loop.h kills after the changes themselves, at the places the layers
// mark, syncs and renames among them; this one before a write, filtered by file.)
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "platform/file/file.h"

namespace killtest {

// The steps (writes and length changes) work takes in a child, counted only
// where filter says so (null: all); -1 when the child failed.
inline int CountWriteSteps(const std::function<void()>& work,
                           const std::function<bool(const FileWriteEvent&)>& filter = nullptr) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return -1;
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    ::close(pipeEnds[0]);
    int steps = 0;
    FileInstrumentation counter;
    counter.beforeWrite = [&](const FileWriteEvent& e) {
      if (!filter || filter(e)) ++steps;
    };
    SetFileInstrumentation(&counter);
    work();
    SetFileInstrumentation(nullptr);
    [[maybe_unused]] const ssize_t w = ::write(pipeEnds[1], &steps, sizeof steps);
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  int steps = -1;
  if (::read(pipeEnds[0], &steps, sizeof steps) != static_cast<ssize_t>(sizeof steps)) steps = -1;
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? steps : -1;
}

// Runs work in a child killed right before its step-th counted write or
// length change (from 1). False (with a failure) unless it died there.
inline bool RunKilledAtStep(int step, const std::function<void()>& work,
                            const std::function<bool(const FileWriteEvent&)>& filter = nullptr) {
  const pid_t child = ::fork();
  if (child < 0) {
    ADD_FAILURE() << "fork";
    return false;
  }
  if (child == 0) {
    int steps = 0;
    FileInstrumentation killer;
    killer.beforeWrite = [&](const FileWriteEvent& e) {
      if ((!filter || filter(e)) && ++steps == step) ::kill(::getpid(), SIGKILL);
    };
    SetFileInstrumentation(&killer);
    work();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  EXPECT_TRUE(killed) << "the child did not reach step " << step;
  return killed;
}

// count steps spread evenly over 1..total, the first and the last among them.
inline std::vector<int> SpreadSteps(int total, int count) {
  std::vector<int> steps;
  if (total <= 0 || count <= 0) return steps;
  if (count == 1) return {total};
  if (count >= total) {
    for (int s = 1; s <= total; ++s) steps.push_back(s);
    return steps;
  }
  for (int i = 0; i < count; ++i)
    steps.push_back(1 + static_cast<int>(static_cast<int64_t>(i) * (total - 1) / (count - 1)));
  return steps;
}

}  // namespace killtest
