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

// The least time of one transform with plan p over a few passes, each pass
// running it often enough to last some milliseconds: the least is the pass
// the rest of the machine disturbed least. On zeros, which stay zeros and
// never become denormal, so that every plan meets the same numbers.
double FastestRun(fftwf_plan p, float* s, int32_t n) {
  using Clock = std::chrono::steady_clock;
  std::fill(s, s + n + 2, 0.0f);
  double best = std::numeric_limits<double>::infinity();
  for (int pass = 0; pass < 5; ++pass) {
    const Clock::time_point start = Clock::now();
    int runs = 0;
    Clock::duration took{};
    do {
      fftwf_execute(p);
      ++runs;
      took = Clock::now() - start;
    } while (runs < 2 || took < std::chrono::milliseconds(2));
    best = std::min(best, std::chrono::duration<double>(took).count() / runs);
  }
  return best;
}

// The child's whole life: nothing of the parent's runs here (no destructors,
// no exit handlers), and it keeps none of the parent's files but the pipe, so
// that it holds no device, socket or half-written file while it measures.
// FFTW's measuring picks among plans whose times lie close, and a machine
// busy at that moment (the program's own work beside it) can make it pick
// one far slower than its best: the length is measured several times from
// the wisdom the parent holds, each plan found is timed again on its own, and
// the wisdom of the fastest goes back. Each measuring starts from the same
// inherited wisdom, so what goes back adds entries for this length's own
// parts and changes none the parent holds.
[[noreturn]] void Child(pid_t parent, int out, bool forward, int32_t n) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);
  if (out != 3 && dup2(out, 3) != 3) _exit(1);
  close_range(4, ~0U, 0);
  float* s = fftwf_alloc_real(static_cast<size_t>(n) + 2);
  if (!s) _exit(1);
  auto* c = reinterpret_cast<fftwf_complex*>(s);
  char* inherited = fftwf_export_wisdom_to_string();
  if (!inherited) _exit(1);
  fftwf_set_timelimit(FFTW_NO_TIMELIMIT);
  constexpr int kMeasurings = 3;
  char* best = nullptr;
  double bestTime = std::numeric_limits<double>::infinity();
  for (int m = 0; m < kMeasurings; ++m) {
    if (m > 0) {
      fftwf_forget_wisdom();
      if (fftwf_import_wisdom_from_string(inherited) != 1) break;
    }
    const fftwf_plan p =
        forward ? fftwf_plan_dft_r2c_1d(n, s, c, FFTW_MEASURE) : fftwf_plan_dft_c2r_1d(n, c, s, FFTW_MEASURE);
    if (!p) continue;
    const double time = FastestRun(p, s, n);
    fftwf_destroy_plan(p);
    if (time < bestTime) {
      char* text = fftwf_export_wisdom_to_string();
      if (!text) continue;
      fftwf_free(best);
      best = text;
      bestTime = time;
    }
  }
  _exit(best && WriteAll(3, best, std::strlen(best)) ? 0 : 1);
}

}  // namespace

std::string MeasureInChild(bool forward, int32_t n, const std::function<void()>& release) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    release();
    return {};
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    Child(parent, fds[1], forward, n);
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
