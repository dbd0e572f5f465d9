#pragma once
// A user whom file modes stop, for the tests of folders and files that may
// not be written: the superuser ignores modes, so the test's steps run in a
// process of their own that has become uid and gid 65534 ("nobody"); a test
// run by an ordinary user runs them in a process of its own as that user.
// That process is the test binary started anew with only this test (a fork
// alone would inherit the locks other threads held), which runs the steps
// and nothing else; its failures print as they happen and it ends with
// whether any came.
#include <fcntl.h>
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace other_user {

constexpr uid_t kNobody = 65534;
// Set in the process that runs the steps: the file it makes once they ran.
constexpr char kStepsVariable[] = "TESS_UNPRIVILEGED_STEPS_DONE";

// Makes path (and everything under it) the unprivileged user's own, as the
// files of the user who works there.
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

enum class Outcome { Passed, Failed, CouldNotBecome, StepsHere };

// In the process started for them: runs the steps and notes that they ran
// (StepsHere). Otherwise starts that process as the unprivileged user and
// waits for it. CouldNotBecome when the superuser could not become uid 65534
// (a user namespace without it).
inline Outcome Run(const std::function<void()>& steps) {
  if (const char* done = std::getenv(kStepsVariable)) {
    steps();
    const int fd = ::open(done, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
    return Outcome::StepsHere;
  }
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  char pattern[] = "/tmp/tess-steps-XXXXXX";
  const int made = ::mkstemp(pattern);
  if (made < 0) return Outcome::Failed;
  ::close(made);
  ::unlink(pattern);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return Outcome::Failed;
  if (child == 0) {
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
      ::_exit(3);
    ::setenv(kStepsVariable, pattern, 1);
    char self[] = "/proc/self/exe";
    char* argv[] = {self, const_cast<char*>(filter.c_str()), nullptr};
    ::execv(self, argv);
    ::_exit(4);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const bool ran = ::access(pattern, F_OK) == 0;
  ::unlink(pattern);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) return Outcome::CouldNotBecome;
  return ran && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Outcome::Passed : Outcome::Failed;
}

}  // namespace other_user

// The steps run as the unprivileged user; the test fails with them, and
// skips, naming why, where no such user can be had.
#define RUN_AS_UNPRIVILEGED_USER(...)                                                      \
  do {                                                                                     \
    const other_user::Outcome outcome_ = other_user::Run(__VA_ARGS__);                      \
    if (outcome_ == other_user::Outcome::StepsHere) break;                                 \
    if (outcome_ == other_user::Outcome::CouldNotBecome)                                   \
      GTEST_SKIP() << "the superuser here cannot become uid 65534 (no such user mapped)"; \
    EXPECT_EQ(outcome_, other_user::Outcome::Passed) << "the unprivileged user's steps failed (above)"; \
  } while (0)
