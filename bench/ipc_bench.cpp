// One automation value sent to a peer process and answered, as the
// automation sends them while a VIP plays (the figure to beat: 150 us).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/ipc/ipc.h"

namespace {

namespace fs = std::filesystem;

// Times a round trip between two processes. The forked child starts an endpoint in a shared
// temporary folder, writes its id into a pipe and then serves packets until it is killed. The
// parent needs that id before it can address the child, so it reads the pipe first and only then
// starts its own endpoint and the timed sends.
void BM_ParameterMessageToAPeerProcess(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / ("tessipcb" + std::to_string(getpid()));
  fs::create_directories(folder);
  int ready[2];
  if (pipe(ready) != 0) return;
  uint64_t peerId = 0;
  const pid_t child = fork();
  if (child == 0) {
    IpcEndpoint peer;
    std::string error;
    if (!peer.Start(folder.string(), &error)) _exit(1);
    peer.SetHandler([](const IpcPacket&) { return 1; });
    const uint64_t id = peer.Id();
    (void)!write(ready[1], &id, sizeof id);
    for (;;) {
      std::vector<pollfd> fds;
      for (int fd : peer.WaitDescriptors()) fds.push_back({fd, POLLIN, 0});
      // The 100 ms limit lets Dispatch run even when no descriptor becomes readable.
      poll(fds.data(), fds.size(), 100);
      peer.Dispatch();
    }
  }
  (void)!read(ready[0], &peerId, sizeof peerId);
  IpcEndpoint self;
  std::string error;
  self.Start(folder.string(), &error);
  IpcPacket p;
  p.kind = IPC_PARAMETER;
  p.lParam = 40;
  uint32_t value = 0;
  for (auto _ : state) {
    // The high half stays 2 while the low 16 bits count up, 0x20000, 0x20001 and so on, wrapping
    // after 0x2FFFF.
    p.wParam = 2u << 16 | (value++ & 0xFFFF);
    int32_t r = 0;
    if (self.Send(peerId, p, &r) != IpcSendResult::kAnswered) state.SkipWithError("the peer did not answer");
    benchmark::DoNotOptimize(r);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  fs::remove_all(folder);
}
BENCHMARK(BM_ParameterMessageToAPeerProcess)->Iterations(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
