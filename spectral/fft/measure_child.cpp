#include "spectral/fft/measure_child.h"

#include <fcntl.h>
#include <fftw3.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>

namespace {

bool WriteAll(int fd, const char* text, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t w = write(fd, text + done, size - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

// One pass of a plan: the transform run often enough to last a few
// milliseconds; its time per transform.
double Pass(fftwf_plan p) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  int runs = 0;
  Clock::duration took{};
  do {
    fftwf_execute(p);
    ++runs;
    took = Clock::now() - start;
  } while (runs < 2 || took < std::chrono::milliseconds(3));
  return std::chrono::duration<double>(took).count() / runs;
}

// The child's whole life: nothing of the parent's runs here (no destructors,
// no exit handlers), and it keeps none of the parent's files but the pipe, so
// that it holds no device, socket or half-written file while it measures.
// FFTW's measuring picks among plans whose times lie close, and a machine
// busy at that moment (the program's own work beside it) can make it pick
// one far slower than its best: the length is measured several times, and
// the plans found are timed again side by side, a pass of each in turn over
// several rounds (a slow spell of the machine then falls on all of them),
// each by its fastest pass. The wisdom of the fastest goes back. Each
// measuring starts from the wisdom `from` (what the parent held before it
// first measured the length), so what goes back adds entries for this
// length's own parts to it and changes none of its others.
[[noreturn]] void Child(pid_t parent, int out, bool forward, int32_t n, const std::string& from) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);
  if (out != 3 && dup2(out, 3) != 3) _exit(1);
  close_range(4, ~0U, 0);
  float* s = fftwf_alloc_real(static_cast<size_t>(n) + 2);
  if (!s) _exit(1);
  auto* c = reinterpret_cast<fftwf_complex*>(s);
  fftwf_set_timelimit(FFTW_NO_TIMELIMIT);
  struct Candidate {
    fftwf_plan plan;
    char* wisdom;
    double time;
  };
  constexpr int kMeasurings = 3, kRounds = 8;
  Candidate found[kMeasurings];
  int count = 0;
  for (int m = 0; m < kMeasurings; ++m) {
    fftwf_forget_wisdom();
    if (!from.empty() && fftwf_import_wisdom_from_string(from.c_str()) != 1) break;
    const fftwf_plan p =
        forward ? fftwf_plan_dft_r2c_1d(n, s, c, FFTW_MEASURE) : fftwf_plan_dft_c2r_1d(n, c, s, FFTW_MEASURE);
    if (!p) continue;
    char* text = fftwf_export_wisdom_to_string();
    if (!text) continue;
    found[count++] = Candidate{p, text, std::numeric_limits<double>::infinity()};
  }
  if (count == 0) _exit(1);
  // On zeros, which stay zeros and never become denormal: every plan meets
  // the same numbers. The first pass of each is not counted: it brings its
  // tables into the caches.
  std::fill(s, s + n + 2, 0.0f);
  for (int i = 0; i < count; ++i) Pass(found[i].plan);
  for (int round = 0; round < kRounds; ++round)
    for (int i = 0; i < count; ++i) found[i].time = std::min(found[i].time, Pass(found[i].plan));
  const Candidate* best = std::min_element(found, found + count, [](const Candidate& a, const Candidate& b) {
    return a.time < b.time;
  });
  _exit(WriteAll(3, best->wisdom, std::strlen(best->wisdom)) ? 0 : 1);
}

}  // namespace

bool TakeWisdomFirst(const std::string& text) {
  char* held = fftwf_export_wisdom_to_string();
  if (!held) return false;
  fftwf_forget_wisdom();
  const bool taken = fftwf_import_wisdom_from_string(text.c_str()) == 1;
  if (!taken) fftwf_forget_wisdom();
  fftwf_import_wisdom_from_string(held);
  fftwf_free(held);
  return taken;
}

std::string MeasureInChild(bool forward, int32_t n, const std::string& from, const std::function<void()>& release) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    release();
    return {};
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    Child(parent, fds[1], forward, n, from);
  }
  release();
  close(fds[1]);
  std::string text;
  if (pid < 0) {
    close(fds[0]);
    return text;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t r = read(fds[0], buffer, sizeof buffer);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    text.append(buffer, static_cast<size_t>(r));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return {};
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return text;
}
