// The real FFT beside FFTW's carried plan, each timed in a process of its
// own, as two programs would run them on a machine where they ran before:
// ours planned the way the program plans on its next start (the wisdom and
// the plans kept that an earlier process's measuring left, the fastest of
// them here), FFTW's from the wisdom file an earlier process of FFTW's own
// wrote (every length up to the longest asked for, FFTW_MEASURE, no time
// limit). Both wisdoms are made once, each by a process of its own, before
// any timing. The in-process rows of bench_fft_kernel let two contenders
// share one process's memory layout and caches; here each has a process to
// itself, the way a user runs a program.
//
//   fft_processes [--rounds N] [--lengths 8192,16384] [--folder DIR]
//
// For each length and direction, N rounds (default 61) of one process of
// ours and one of FFTW's, the order turned each round. A process times its
// transform in turns of about half a millisecond (every transform from the
// same input, copied into an fftwf_malloc array first; FFTW's inverse
// followed by the 1/n loop ours does) and prints its median turn. On a
// shared machine one process may run a fifth faster or slower than the next
// (where it lands and what runs beside it), hence the many rounds. Printed:
// the median of each side's process medians in microseconds per transform,
// the median of the rounds' ratios (ours / FFTW's) and their smallest and
// largest, and in how many rounds ours ran another of the plans kept than
// the wisdom's. The files go to DIR (default a folder of its own below
// TESS_BENCH_DIR or the system's temporary folder); given again, it keeps
// the wisdom made before (each made anew when its file is missing), so that
// runs can be compared on the same plans.
//
// Run as a child (the first argument one of these) it does one step:
//   --make-ours FOLDER LARGEST   --make-fftw FILE LARGEST
//   --time ours|fftw forward|inverse N FOLDER-OR-FILE
#include <fftw3.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/fft_plans.h"
#include "bench/fftw_wisdom.h"
#include "spectral/fft/fft.h"

namespace {

constexpr int kTurns = 201;
constexpr double kTurnSeconds = 0.0005;

double MedianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::vector<float> Input(int32_t n) { return bench::FFTInput(n); }

// The input of the inverse: the spectrum of the input, by a plan of its own
// whose wisdom is forgotten, so that neither side's planning starts from it.
std::vector<float> Spectrum(int32_t n) {
  std::vector<float> v = Input(n);
  float* s = fftwf_alloc_real(static_cast<size_t>(n) + 2);
  fftwf_plan p = fftwf_plan_dft_r2c_1d(n, s, reinterpret_cast<fftwf_complex*>(s), FFTW_ESTIMATE);
  std::memcpy(s, v.data(), sizeof(float) * n);
  fftwf_execute(p);
  std::memcpy(v.data(), s, sizeof(float) * (n + 2));
  v[1] = v[n + 1] = 0.0f;
  fftwf_destroy_plan(p);
  fftwf_free(s);
  fftwf_forget_wisdom();
  return v;
}

// Ours as the program's start makes it: the earlier run measured every
// length under the time limit, then again without it in the background.
int MakeOurs(const std::string& folder, int32_t largest) {
  UseMeasuredFFTPlans(folder);
  bench::UseLengths(largest);
  WaitForFFTMeasuring();
  return 0;
}

// Prints the median turn's microseconds per transform, and which of the
// plans kept ours chose here (0 the wisdom's own; always 0 for FFTW's).
int Time(bool ours, bool forward, int32_t n, const std::string& wisdom) {
  const std::vector<float> in = forward ? Input(n) : Spectrum(n);
  float* v = fftwf_alloc_real(static_cast<size_t>(n) + 2);
  auto* c = reinterpret_cast<fftwf_complex*>(v);
  fftwf_plan plan = nullptr;
  if (ours) {
    UseMeasuredFFTPlans(wisdom);
  } else {
    fftwf_set_timelimit(FFTW_NO_TIMELIMIT);
    if (!fftwf_import_wisdom_from_filename(wisdom.c_str())) return 2;
    const unsigned flags = FFTW_MEASURE | FFTW_WISDOM_ONLY;
    plan = forward ? fftwf_plan_dft_r2c_1d(n, v, c, flags) : fftwf_plan_dft_c2r_1d(n, c, v, flags);
    if (!plan) return 3;
  }
  const float scale = 1.0f / static_cast<float>(n);
  const auto once = [&] {
    std::memcpy(v, in.data(), sizeof(float) * (n + 2));
    if (ours) {
      forward ? RealFFT(v, n) : InverseRealFFT(v, n);
    } else {
      fftwf_execute(plan);
      if (!forward)
        for (int32_t i = 0; i < n; i++) v[i] *= scale;
    }
    asm volatile("" : : "r"(v) : "memory");
  };
  using Clock = std::chrono::steady_clock;
  const auto turn = [&](int transforms) {
    const Clock::time_point start = Clock::now();
    for (int t = 0; t < transforms; t++) once();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / transforms;
  };
  once();  // ours plans here
  turn(4);
  const int transforms = std::max(2, static_cast<int>(kTurnSeconds * 1e6 / turn(4)));
  std::vector<double> times;
  for (int t = 0; t < kTurns; t++) times.push_back(turn(transforms));
  const FFTPlanChoice choice = ours ? RealFFTPlanChoice(n, forward) : FFTPlanChoice{};
  std::printf("%.4f %d\n", MedianOf(times), choice.chosen);
  if (plan) fftwf_destroy_plan(plan);
  fftwf_free(v);
  return 0;
}

// Runs this program again with args; its exit code, what it printed in out.
int RunSelf(std::vector<std::string> args, std::string& out) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipefd[0]);
  args.insert(args.begin(), "fft_processes");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipefd[1]);
  out.clear();
  char buf[256];
  for (ssize_t got; (got = read(pipefd[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(got));
  close(pipefd[0]);
  if (rc != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Drive(int rounds, const std::vector<int32_t>& lengths, std::string folder) {
  if (folder.empty()) folder = bench::MadeFolder("fft-processes");
  if (folder.back() != '/') folder += '/';
  const std::string ours = folder + "ours/", fftw = folder + "fftw-own.wisdom";
  std::filesystem::create_directories(ours);
  const int32_t largest = *std::max_element(lengths.begin(), lengths.end());
  std::string out;
  const auto made = [](const std::string& file) { return std::filesystem::exists(file); };
  if ((!made(ours + kFFTWisdomFile) && RunSelf({"--make-ours", ours, std::to_string(largest)}, out) != 0) ||
      (!made(fftw) && RunSelf({"--make-fftw", fftw, std::to_string(largest)}, out) != 0)) {
    std::fprintf(stderr, "making the wisdom failed\n");
    return 1;
  }
  std::printf("%-6s %-8s %10s %10s %8s %14s %12s\n", "n", "dir", "ours_us", "fftw_us", "ratio", "ratio_range",
              "ours_other");
  for (int32_t n : lengths)
    for (const bool forward : {true, false}) {
      std::vector<double> a, b, ratios;
      int others = 0;
      for (int r = 0; r < rounds; r++) {
        double t[2] = {0, 0};
        for (int j = 0; j < 2; j++) {
          const int k = r % 2 ? 1 - j : j;  // 0 ours, 1 FFTW's
          const int rc = RunSelf({"--time", k == 0 ? "ours" : "fftw", forward ? "forward" : "inverse",
                                  std::to_string(n), k == 0 ? ours : fftw},
                                 out);
          if (rc != 0) {
            std::fprintf(stderr, "a timing process failed (%d)\n", rc);
            return 1;
          }
          int chosen = 0;
          if (std::sscanf(out.c_str(), "%lf %d", &t[k], &chosen) != 2) {
            std::fprintf(stderr, "a timing process printed no time\n");
            return 1;
          }
          others += chosen != 0;
        }
        a.push_back(t[0]);
        b.push_back(t[1]);
        ratios.push_back(t[0] / t[1]);
      }
      std::printf("%-6d %-8s %10.2f %10.2f %8.3f %7.3f-%.3f %8d/%d\n", n, forward ? "forward" : "inverse",
                  MedianOf(a), MedianOf(b), MedianOf(ratios), *std::min_element(ratios.begin(), ratios.end()),
                  *std::max_element(ratios.begin(), ratios.end()), others, rounds);
      std::fflush(stdout);
    }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "--make-ours") return MakeOurs(args[1], std::atoi(args[2].c_str()));
  if (args.size() == 3 && args[0] == "--make-fftw") return bench::SaveFFTWOwnWisdom(args[1], std::atoi(args[2].c_str())) ? 0 : 1;
  if (args.size() == 5 && args[0] == "--time")
    return Time(args[1] == "ours", args[2] == "forward", std::atoi(args[3].c_str()), args[4]);
  int rounds = 61;
  std::vector<int32_t> lengths = {8192, 16384};
  std::string folder;
  for (size_t i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == "--rounds") {
      rounds = std::max(1, std::atoi(args[i + 1].c_str()));
    } else if (args[i] == "--lengths") {
      lengths.clear();
      std::stringstream list(args[i + 1]);
      for (std::string item; std::getline(list, item, ',');) {
        const int32_t n = std::atoi(item.c_str());
        if (n >= 2 && n <= kMaxRealFFTSize && (n & (n - 1)) == 0) lengths.push_back(n);
      }
    } else if (args[i] == "--folder") {
      folder = args[i + 1];
    } else {
      break;
    }
  }
  if (args.size() % 2 != 0 || lengths.empty()) {
    std::fprintf(stderr, "usage: fft_processes [--rounds N] [--lengths 8192,16384] [--folder DIR]\n");
    return 2;
  }
  return Drive(rounds, lengths, folder);
}
