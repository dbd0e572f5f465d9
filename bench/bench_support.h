#pragma once
// What the benchmarks share: the folder their files go to, the peer programs
// run as child processes, the cold start of a file (its pages dropped from
// the system's cache, as after a reboot or a long pause), and the counters
// that say how fast audio went through.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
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

// A folder of its own below Dir(), made when missing; with a trailing slash.
inline std::string MadeFolder(const std::string& name) {
  const std::filesystem::path dir = std::filesystem::path(Dir()) / name;
  std::filesystem::create_directories(dir);
  return dir.string() + "/";
}

// Empties a folder but for the files named in `keep` (the inputs, made once).
inline void ClearFolder(const std::string& folder, std::initializer_list<const char*> keep) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    bool kept = false;
    for (const char* k : keep) kept = kept || name == k;
    if (!kept) std::filesystem::remove_all(e.path(), ec);
  }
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

// A peer program found on PATH; empty, with the benchmark skipped, when it
// is not installed.
inline std::string PeerOrSkip(benchmark::State& state, const std::string& name) {
  std::string program = FindProgram(name);
  if (program.empty()) state.SkipWithError((name + " is not installed").c_str());
  return program;
}

// sox mixing `files` at unity gain into `out`, once an iteration (a failed
// run marks the benchmark and the loop goes on). False when sox is missing:
// the benchmark is then skipped.
inline bool SoxMix(benchmark::State& state, const std::vector<std::string>& files, const std::string& out) {
  const std::string sox = PeerOrSkip(state, "sox");
  if (sox.empty()) return false;
  std::vector<std::string> args = {"sox", "-D", "-m"};
  for (const std::string& file : files) {
    args.push_back("-v");
    args.push_back("1");
    args.push_back(file);
  }
  args.push_back(out);
  for (auto _ : state)
    if (RunQuiet(sox, args) != 0) state.SkipWithError("sox failed");
  return true;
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

// Drops every file of a folder from the system's cache.
inline void EvictFolder(const std::string& folder) {
  for (const auto& e : std::filesystem::directory_iterator(folder)) Evict(e.path().string());
}

// A peer program run once an iteration on a cold input: the input's pages
// are dropped before each run and `after` runs behind it (reading the
// output, clearing the folder), both outside the timing. False, with the
// benchmark skipped as "<failed> failed", when a run fails.
template <typename After>
bool RunPeerCold(benchmark::State& state, const std::string& program, const std::vector<std::string>& args,
                 const std::string& in, const std::string& failed, After after) {
  for (auto _ : state) {
    state.PauseTiming();
    Evict(in);
    state.ResumeTiming();
    if (RunQuiet(program, args) != 0) {
      state.SkipWithError((failed + " failed").c_str());
      return false;
    }
    state.PauseTiming();
    after();
    state.ResumeTiming();
  }
  return true;
}

// How many times faster than it plays the audio went through: `seconds`
// of it an iteration, over the time taken.
inline benchmark::Counter TimesRealtime(const benchmark::State& state, int64_t seconds) {
  return benchmark::Counter(static_cast<double>(seconds) * static_cast<double>(state.iterations()),
                            benchmark::Counter::kIsRate);
}

// The frames (44.1 kHz) as items and "realtime" of a benchmark that works
// through `seconds` of audio an iteration.
inline void ReportRealtime(benchmark::State& state, int64_t seconds) {
  state.SetItemsProcessed(state.iterations() * 44100 * seconds);
  state.counters["realtime"] = TimesRealtime(state, seconds);
}

// pct_of_play: an iteration's time as a share of the play time of `frames`
// at 44.1 kHz, shown as a time (0.2s reads 0.2 %).
inline void ReportShareOfPlay(benchmark::State& state, int32_t frames) {
  const double play = frames / 44100.0;
  state.counters["pct_of_play"] = benchmark::Counter(static_cast<double>(state.iterations()) * play / 100.0,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace bench
