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
#include <sys/stat.h>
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

enum class Outcome { Passed, Failed, CannotHaveUser, StepsHere };

struct Result {
  Outcome outcome;
  std::string why;  // what the machine lacks (CannotHaveUser), or what went wrong
};

// A chown to uid 65534 the superuser was refused: the machine's lack (a user
// namespace that does not map that user) or a fault of the test.
inline Result Refused(const std::string& path, int error) {
  const std::string what = path + ": " + std::strerror(error);
  if (error == EINVAL || error == EPERM)
    return {Outcome::CannotHaveUser, "the superuser here cannot give files to uid 65534 (no such user mapped): " + what};
  return {Outcome::Failed, "could not give " + what};
}

// Makes path (and everything under it) the unprivileged user's own, as the
// files of the user who works there.
inline Result GiveToChild(const std::string& path) {
  namespace fs = std::filesystem;
  if (::geteuid() != 0) return {Outcome::Passed, {}};
  if (::lchown(path.c_str(), kNobody, kNobody) != 0) return Refused(path, errno);
  std::error_code ec;
  if (fs::is_directory(path, ec))
    for (const auto& e : fs::recursive_directory_iterator(path, ec))
      if (::lchown(e.path().c_str(), kNobody, kNobody) != 0) return Refused(e.path().string(), errno);
  return {Outcome::Passed, {}};
}

// Everything under path removed, folders the steps left without write
// permission too.
inline void RemoveFolder(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  ::chmod(path.c_str(), 0700);
  for (const auto& e : fs::recursive_directory_iterator(path, fs::directory_options::skip_permission_denied, ec))
    if (e.is_directory(ec) && !e.is_symlink(ec)) ::chmod(e.path().c_str(), 0700);
  fs::remove_all(path, ec);
}

// Why uid 65534 could not reach the folder: the first folder above it that
// others may not pass through ("" when it can).
inline std::string ClosedToOthers(const std::string& path) {
  namespace fs = std::filesystem;
  for (fs::path p = fs::path(path).parent_path(); !p.empty(); p = p.parent_path()) {
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0 && !(st.st_mode & S_IXOTH)) return p.string();
    if (p == p.root_path()) break;
  }
  return {};
}

// In the process started for them: runs the steps and notes that they ran
// (StepsHere). Otherwise starts that process as the unprivileged user and
// waits for it. It gets a temporary folder of its own (TMPDIR, made here and
// given to it, removed afterwards): the one of the tests may be closed to
// it. CannotHaveUser, with the reason, when the superuser could not give
// that user a folder or become it (a user namespace without uid 65534).
inline Result Run(const std::function<void()>& steps) {
  if (const char* done = std::getenv(kStepsVariable)) {
    steps();
    const int fd = ::open(done, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
    return {Outcome::StepsHere, {}};
  }
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/tess-other-user-XXXXXX";
  if (!::mkdtemp(folder.data()))
    return {Outcome::Failed, "no temporary folder for the user in " + folder + ": " + std::strerror(errno)};
  if (::geteuid() == 0) {
    if (const Result given = GiveToChild(folder); given.outcome != Outcome::Passed) {
      RemoveFolder(folder);
      return given;
    }
    if (const std::string closed = ClosedToOthers(folder); !closed.empty()) {
      RemoveFolder(folder);
      return {Outcome::CannotHaveUser,
              "uid 65534 may not pass through " + closed + " to a temporary folder of its own (TMPDIR)"};
    }
  }
  const std::string done = folder + "/steps-done";
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    RemoveFolder(folder);
    return {Outcome::Failed, {}};
  }
  if (child == 0) {
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
      ::_exit(3);
    ::setenv(kStepsVariable, done.c_str(), 1);
    ::setenv("TMPDIR", folder.c_str(), 1);
    char self[] = "/proc/self/exe";
    char* argv[] = {self, const_cast<char*>(filter.c_str()), nullptr};
    ::execv(self, argv);
    ::_exit(4);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const bool ran = ::access(done.c_str(), F_OK) == 0;
  RemoveFolder(folder);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
    return {Outcome::CannotHaveUser, "the superuser here cannot become uid 65534 (no such user mapped)"};
  return {ran && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Outcome::Passed : Outcome::Failed, {}};
}

}  // namespace other_user

// What the unprivileged user's steps work on made its own; the test skips,
// naming why, where no such user can be had.
#define GIVE_TO_UNPRIVILEGED_USER(path)                                                   \
  do {                                                                                    \
    const other_user::Result given_ = other_user::GiveToChild(path);                      \
    if (given_.outcome == other_user::Outcome::CannotHaveUser) GTEST_SKIP() << given_.why; \
    ASSERT_EQ(given_.outcome, other_user::Outcome::Passed) << given_.why;                 \
  } while (0)

// The steps run as the unprivileged user; the test fails with them, and
// skips, naming why, where no such user can be had.
#define RUN_AS_UNPRIVILEGED_USER(...)                                                              \
  do {                                                                                             \
    const other_user::Result result_ = other_user::Run(__VA_ARGS__);                                \
    if (result_.outcome == other_user::Outcome::StepsHere) break;                                  \
    if (result_.outcome == other_user::Outcome::CannotHaveUser) GTEST_SKIP() << result_.why;       \
    EXPECT_EQ(result_.outcome, other_user::Outcome::Passed)                                        \
        << (result_.why.empty() ? "the unprivileged user's steps failed (above)" : result_.why);   \
  } while (0)
