#pragma once
// What the benchmarks share: the folder their files go to, the peer programs
// run as child processes, and the cold start of a file (its pages dropped
// from the system's cache, as after a reboot or a long pause).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// TESS_BENCH_DIR (scripts/bench.sh gives a folder of its own, removed at the
// end), else the system's temporary folder.
inline std::string Dir() {
  const char* d = std::getenv("TESS_BENCH_DIR");
  return d ? d : std::filesystem::temp_directory_path().string();
}

// The full path of a program found on PATH, or empty.
inline std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t at = 0; at <= dirs.size();) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = (end > at ? dirs.substr(at, end - at) : ".") + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return {};
}

// Starts a program with its output thrown away: its pid, or 0.
inline pid_t SpawnQuiet(const std::string& program, std::vector<std::string> args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : 0;
}

// Runs a program with its output thrown away; its exit code, or -1.
inline int RunQuiet(const std::string& program, std::vector<std::string> args) {
  const pid_t pid = SpawnQuiet(program, std::move(args));
  if (pid == 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Drops a file's pages from the system's cache (written pages are flushed
// first, since only clean pages can be dropped).
inline void Evict(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return;
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

}  // namespace bench
