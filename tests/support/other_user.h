#pragma once
// A user whom file modes stop, for the tests of folders and files that may
// not be written: the superuser ignores modes, so the test's steps run in a
// forked child that has become uid and gid 65534 ("nobody"); a test run by
// an ordinary user runs them in a child as that user. The child's failures
// print as they happen; the child ends with whether any came.
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace other_user {

constexpr uid_t kNobody = 65534;

// The uid the child runs as.
inline uid_t Uid() { return ::geteuid() == 0 ? kNobody : ::geteuid(); }
inline gid_t Gid() { return ::geteuid() == 0 ? static_cast<gid_t>(kNobody) : ::getegid(); }

// Makes path (and everything under it) the child's own, as the files of the
// user who works there.
inline bool GiveToChild(const std::string& path) {
  namespace fs = std::filesystem;
  if (::geteuid() != 0) return true;
  if (::lchown(path.c_str(), kNobody, kNobody) != 0) return false;
  std::error_code ec;
  if (fs::is_directory(path, ec))
    for (const auto& e : fs::recursive_directory_iterator(path, ec))
      if (::lchown(e.path().c_str(), kNobody, kNobody) != 0) return false;
  return true;
}

enum class Outcome { Passed, Failed, CouldNotBecome };

// Runs steps in a child that is the unprivileged user. CouldNotBecome when
// the superuser could not become uid 65534 (a user namespace without it).
inline Outcome Run(const std::function<void()>& steps) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return Outcome::Failed;
  if (child == 0) {
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
      ::_exit(3);
    steps();
    std::fflush(nullptr);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) return Outcome::CouldNotBecome;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Outcome::Passed : Outcome::Failed;
}

}  // namespace other_user

// The steps run as the unprivileged user; the test fails with them, and
// skips, naming why, where no such user can be had.
#define RUN_AS_UNPRIVILEGED_USER(...)                                                      \
  do {                                                                                     \
    const other_user::Outcome outcome_ = other_user::Run(__VA_ARGS__);                      \
    if (outcome_ == other_user::Outcome::CouldNotBecome)                                   \
      GTEST_SKIP() << "the superuser here cannot become uid 65534 (no such user mapped)"; \
    EXPECT_EQ(outcome_, other_user::Outcome::Passed) << "the unprivileged user's steps failed (above)"; \
  } while (0)
