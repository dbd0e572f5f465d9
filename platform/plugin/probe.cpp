// The probe runs a plug-in in a helper process first, so that one which
// crashes or hangs on its first blocks is refused instead of taking the
// program down with it.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/plugin/lv2host.h"

extern char** environ;

namespace lv2 {
namespace {

enum ProbeExit { kOk = 0, kNotInstalled = 2, kNoInstance = 3, kNoState = 4, kBadArguments = 5 };

std::map<std::string, std::string>& Verdicts() {
  static std::map<std::string, std::string> v;
  return v;
}

std::string ExitReason(int code) {
  switch (code) {
    case kNotInstalled: return "failed: not installed";
    case kNoInstance: return "failed: no instance";
    case kNoState: return "failed: state not restored";
    default: return "failed: exit " + std::to_string(code);
  }
}

std::string Seconds(int64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", static_cast<double>(ms) / 1000.0);
  return text;
}

int64_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1000000;
}

// The processor time a running child has spent so far, or -1 once it cannot
// be read (the child has ended). Fields 14 and 15 of /proc/<pid>/stat, after
// the command name in parentheses, which may itself hold spaces.
int64_t ChildCpuMs(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* f = std::fopen(path, "r");
  if (!f) return -1;
  char line[1024];
  const size_t n = std::fread(line, 1, sizeof line - 1, f);
  std::fclose(f);
  line[n] = 0;
  const char* p = std::strrchr(line, ')');
  if (!p) return -1;
  unsigned long long ticks[2] = {};
  // state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime
  if (std::sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &ticks[0], &ticks[1]) != 2)
    return -1;
  const long hz = sysconf(_SC_CLK_TCK);
  return hz > 0 ? static_cast<int64_t>((ticks[0] + ticks[1]) * 1000 / static_cast<unsigned long long>(hz)) : -1;
}

// The helper's end, or the verdict that it is ended for: it writes one byte
// to fd 3 once it has found the plug-in and is about to run its code, so the
// time limit counts the plug-in's own time, not the helper's start-up (its
// loading of the plug-in list, seconds on a loaded machine under the
// sanitizers). A start-up that never ends is cut off too.
std::string Spawn(const std::string& uri, double rate, int64_t limitMs, const std::function<void()>& waiting) {
  const std::string program = ProbeProgramPath();
  if (program.empty() || access(program.c_str(), X_OK) != 0) return "failed: no probe program";
  const std::string rateText = std::to_string(rate);
  char readyArg[] = "3";
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(uri.c_str()),
                  const_cast<char*>(rateText.c_str()), readyArg, nullptr};
  // A crash must end the helper by its signal, not by a sanitizer's report.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0) env.emplace_back(*e);
  env.emplace_back("ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0:detect_leaks=0");
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  int ready[2];
  if (pipe2(ready, O_CLOEXEC | O_NONBLOCK) != 0) return "failed: probe not started";
  if (ready[1] == 3) {
    // Moved off fd 3, whose dup2 onto itself would keep it closed at exec.
    const int moved = fcntl(ready[1], F_DUPFD_CLOEXEC, 4);
    close(ready[1]);
    ready[1] = moved;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(ready[1]);
  if (rc != 0) {
    close(ready[0]);
    return "failed: probe not started";
  }
  // A plug-in that loops or waits is cut off limitMs after its code started;
  // one that loops is also known by the processor time its helper spends.
  const int64_t started = NowMs();
  int64_t deadline = started + kProbeStartLimitMs;
  bool running = false;
  std::string verdict;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0) {
      verdict = "failed: probe lost";
      break;
    }
    char byte = 0;
    if (!running && read(ready[0], &byte, 1) == 1) {
      running = true;
      deadline = NowMs() + limitMs;
    }
    const bool loops = ChildCpuMs(pid) > kProbeStartLimitMs;
    if (loops || NowMs() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      verdict = running ? "hangs: no end within " + Seconds(limitMs) : "hangs: the probe did not start";
      break;
    }
    if (waiting) waiting();
    usleep(2000);
  }
  close(ready[0]);
  if (!verdict.empty()) return verdict;
  if (WIFSIGNALED(status)) return "crashed: signal " + std::to_string(WTERMSIG(status));
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) return ExitReason(WEXITSTATUS(status));
  return "";
}

}  // namespace

std::string ProbeProgramPath() {
  if (const char* env = std::getenv("TESSAROVEN_LV2_PROBE"); env && *env) return env;
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  std::string path(self, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return path.substr(0, slash + 1) + "tess_lv2_probe";
}

std::string ProbePlugIn(const std::string& uri, double rate, int64_t limitMs,
                        const std::function<void()>& waiting) {
  auto it = Verdicts().find(uri);
  if (it != Verdicts().end()) return it->second;
  std::string verdict = FindPlugIn(uri) ? Spawn(uri, rate, limitMs, waiting) : "not installed";
  Verdicts()[uri] = verdict;
  return verdict;
}

void ForgetProbeVerdicts() { Verdicts().clear(); }

int RunProbe(const std::string& uri, double rate, int readyFd) {
  if (uri.empty() || !(rate > 0)) return kBadArguments;
  if (!FindPlugIn(uri)) return kNotInstalled;
  if (readyFd >= 0) {
    const char byte = 'r';
    if (write(readyFd, &byte, 1) != 1) return kBadArguments;
    close(readyFd);
  }
  std::string error;
  std::unique_ptr<Instance> inst = Instance::Make(uri, rate, &error);
  if (!inst) return kNoInstance;
  const int ins = inst->Info().audioIns;
  for (int block = 0; block < 4; block++) {
    for (int c = 0; c < ins; c++)
      for (uint32_t i = 0; i < kMaxBlock; i++) inst->In(c)[i] = static_cast<float>((i * 7 + c) % 200) / 400.0f;
    inst->Run(kMaxBlock);
  }
  const std::string state = inst->SaveState();
  if (!state.empty() && !inst->RestoreState(state)) return kNoState;
  inst->Run(kMaxBlock);
  return kOk;
}

}  // namespace lv2
