#include "spectral/fft/measure_child.h"

#include <fcntl.h>
#include <fftw3.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

// The child's whole life: nothing of the parent's runs here (no destructors,
// no exit handlers), and it keeps none of the parent's files but the pipe, so
// that it holds no device, socket or half-written file while it measures.
[[noreturn]] void Child(pid_t parent, int out, bool forward, int32_t n) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);
  if (out != 3 && dup2(out, 3) != 3) _exit(1);
  close_range(4, ~0U, 0);
  float* s = fftwf_alloc_real(static_cast<size_t>(n) + 2);
  if (!s) _exit(1);
  auto* c = reinterpret_cast<fftwf_complex*>(s);
  fftwf_set_timelimit(FFTW_NO_TIMELIMIT);
  const fftwf_plan p = forward ? fftwf_plan_dft_r2c_1d(n, s, c, FFTW_MEASURE) : fftwf_plan_dft_c2r_1d(n, c, s, FFTW_MEASURE);
  if (!p) _exit(1);
  char* text = fftwf_export_wisdom_to_string();
  _exit(text && WriteAll(3, text, std::strlen(text)) ? 0 : 1);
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
