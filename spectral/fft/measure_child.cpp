#include "spectral/fft/measure_child.h"

#include <fcntl.h>
#include <fftw3.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "spectral/fft/plan_timing.h"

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

}  // namespace

std::string AddedWisdom(const std::string& text, const std::string& from) {
  std::unordered_set<std::string_view> held;
  for (size_t at = 0; at < from.size();) {
    const size_t end = std::min(from.find('\n', at), from.size());
    held.insert(std::string_view(from).substr(at, end - at));
    at = end + 1;
  }
  const size_t first = text.find('\n');
  if (first == std::string::npos) return {};
  std::string added = text.substr(0, first + 1);
  for (size_t at = first + 1; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = std::string_view(text).substr(at, end - at);
    if (line.starts_with("  (") && !held.contains(line)) added.append(line).append("\n");
    at = end + 1;
  }
  return added + ")\n";
}

namespace {

// The child's whole life: nothing of the parent's runs here (no destructors,
// no exit handlers), and it keeps none of the parent's files but the pipe, so
// that it holds no device, socket or half-written file while it measures.
// FFTW's measuring picks among plans whose times lie close, and a machine
// busy at that moment (the program's own work beside it) can make it pick
// one far slower than its best: the length is measured several times, and
// the plans found are timed again side by side (plan_timing.h). Only the
// entries the fastest few added to `from` go back: the parent's other
// lengths are rebuilt part by part from the entries of `from`, which must
// stay as they are. Most measurings start from `from`; a planner that starts
// from wisdom takes the parts it holds as they were solved for other lengths
// and searches only the rest. The last
// measurings start from none, as FFTW alone would, and their plan is then
// made again from their wisdom under `from`'s (where the two solved a part
// differently, `from`'s stands), so that the plan timed is the one the
// wisdom going back gives.
[[noreturn]] void Child(pid_t parent, bool forward, int32_t n, const std::string& from, FFTMeasurings measurings) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);
  close_range(4, ~0U, 0);
  float* s = fftwf_alloc_real(static_cast<size_t>(n) + 2);
  if (!s) _exit(1);
  auto* c = reinterpret_cast<fftwf_complex*>(s);
  const auto plan = [&](unsigned flags) {
    return forward ? fftwf_plan_dft_r2c_1d(n, s, c, flags) : fftwf_plan_dft_c2r_1d(n, c, s, flags);
  };
  const auto take = [&] { return from.empty() || fftwf_import_wisdom_from_string(from.c_str()) == 1; };
  fftwf_set_timelimit(FFTW_NO_TIMELIMIT);
  struct Candidate {
    fftwf_plan plan;
    char* wisdom;
  };
  constexpr int kMaxMeasurings = 8, kRounds = 15;
  const int fromWisdom = std::clamp(measurings.fromWisdom, 0, kMaxMeasurings);
  const int all = std::clamp(fromWisdom + std::max(measurings.fromNone, 0), 0, kMaxMeasurings);
  Candidate found[kMaxMeasurings];
  int count = 0;
  for (int m = 0; m < all; ++m) {
    fftwf_forget_wisdom();
    const bool fromNone = m >= fromWisdom;
    if (!fromNone && !take()) _exit(1);
    fftwf_plan p = plan(FFTW_MEASURE);
    if (p && fromNone) {
      char* own = fftwf_export_wisdom_to_string();
      fftwf_destroy_plan(p);
      p = nullptr;
      fftwf_forget_wisdom();
      if (!take()) _exit(1);
      if (own && fftwf_import_wisdom_from_string(own) == 1) p = plan(FFTW_MEASURE | FFTW_WISDOM_ONLY);
      fftwf_free(own);
    }
    if (!p) continue;
    char* text = fftwf_export_wisdom_to_string();
    if (!text) continue;
    found[count++] = Candidate{p, text};
  }
  if (count == 0) _exit(1);
  // On zeros, which never become denormal: every plan meets the same
  // numbers.
  std::vector<float> zeros(static_cast<size_t>(n) + 2, 0.0f);
  const std::vector<double> medians =
      MedianPasses(count, kRounds, [&](int i) { return PlanPass(found[i].plan, s, zeros.data(), n, 0.003); });
  std::vector<int> order(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return medians[a] < medians[b]; });
  std::vector<std::string> kept;
  for (int i : order) {
    std::string added = AddedWisdom(found[i].wisdom, from);
    if (added.empty()) continue;
    if (std::find(kept.begin(), kept.end(), added) != kept.end()) continue;
    kept.push_back(std::move(added));
    if (kept.size() == kFFTPlansKept) break;
  }
  std::string back;
  for (const std::string& text : kept) back += text;
  _exit(!back.empty() && WriteAll(3, back.data(), back.size()) ? 0 : 1);
}

// The child is this same program started anew, not a fork of it: a fork of a
// process whose other threads may hold a lock (an allocator's, say) gives a
// child that can wait on it for ever. It learns its job from the environment
// (parent, direction, length, measurings) and `from` on descriptor 4, and
// does it before main; its answer goes out on descriptor 3.
constexpr const char* kChildJob = "TESS_FFT_MEASURING_CHILD";

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t r = read(fd, buffer, sizeof buffer);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return text;
    text.append(buffer, static_cast<size_t>(r));
  }
}

// Before any other static of the program is made: a child that makes its
// job and ends must meet none of them (a test program's makes it a home
// folder, which the child would leave behind).
__attribute__((constructor(101))) void RunAsMeasuringChild() {
  const char* job = std::getenv(kChildJob);
  if (!job) return;
  long parent = 0;
  int forward = 0, n = 0, fromWisdom = 0, fromNone = 0;
  if (std::sscanf(job, "%ld %d %d %d %d", &parent, &forward, &n, &fromWisdom, &fromNone) != 5) _exit(1);
  Child(static_cast<pid_t>(parent), forward != 0, n, ReadAll(4), FFTMeasurings{fromWisdom, fromNone});
}

// A descriptor moved above the ones the child is given.
int Above4(int fd) {
  if (fd > 4) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 5);
  close(fd);
  return moved;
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

std::vector<std::string> MeasureInChild(bool forward, int32_t n, const std::string& from,
                                        const std::function<void()>& release, FFTMeasurings measurings) {
  int fds[2];
  const int in = memfd_create("tessaroven-fft-wisdom", MFD_CLOEXEC);
  if (in < 0 || pipe2(fds, O_CLOEXEC) != 0) {
    if (in >= 0) close(in);
    release();
    return {};
  }
  fds[0] = Above4(fds[0]);
  fds[1] = Above4(fds[1]);
  const int wisdom = Above4(in);
  const bool written = WriteAll(wisdom, from.data(), from.size()) && lseek(wisdom, 0, SEEK_SET) == 0;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (!std::string_view(*e).starts_with(std::string(kChildJob) + "=")) env.emplace_back(*e);
  env.push_back(std::string(kChildJob) + "=" + std::to_string(getpid()) + " " + (forward ? "1" : "0") + " " +
                std::to_string(n) + " " + std::to_string(measurings.fromWisdom) + " " +
                std::to_string(measurings.fromNone));
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char self[] = "/proc/self/exe";
  char* argv[] = {self, nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  posix_spawn_file_actions_adddup2(&actions, wisdom, 4);
  pid_t pid = -1;
  if (!written || posix_spawn(&pid, self, &actions, nullptr, argv, envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  release();
  close(fds[1]);
  close(wisdom);
  if (pid < 0) {
    close(fds[0]);
    return {};
  }
  const std::string text = ReadAll(fds[0]);
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return {};
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  // Each text opens with FFTW's first line, the only one not indented.
  std::vector<std::string> texts;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    if (text[at] == '(' || texts.empty()) texts.emplace_back();
    texts.back().append(text, at, end + 1 - at);
    at = end + 1;
  }
  return texts;
}
