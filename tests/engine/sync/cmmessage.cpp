// A peer program for the tests: joins whoever announces itself in the
// folder given, prints every message it hears ("heard kind wParam lParam
// path") and sends what its input asks ("send kind wParam lParam [path]"
// to the program that announced, printing "answer result"). A second
// argument is how long its sends wait for their answer, in ms (the
// program's own limit when not given): a test that asks what the program
// answers, not whether it answers in time, waits for the answer itself.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "platform/ipc/ipc.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const int waitMs = argc > 2 ? std::atoi(argv[2]) : kIpcWaitMs;
  if (waitMs <= 0) return 2;
  IpcEndpoint self;
  std::string error;
  if (!self.Start(argv[1], &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  uint64_t program = 0;
  self.SetHandler([&](const IpcPacket& p) {
    std::printf("heard %u %u %d %s\n", p.kind, p.wParam, p.lParam, p.path.c_str());
    std::fflush(stdout);
    if (p.kind == IPC_OPEN && p.wParam == 1) {
      program = p.sender;
      self.Send(program, IpcPacket{IPC_OPEN, 0, 0, 0, 0, 0, {}}, nullptr);
    }
    return 1;
  });
  std::printf("ready\n");
  std::fflush(stdout);
  std::string line;
  for (;;) {
    std::vector<pollfd> fds{{0, POLLIN, 0}};
    for (int fd : self.WaitDescriptors()) fds.push_back({fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), 100) < 0) continue;
    if (fds[0].revents) {
      char buf[512];
      const ssize_t n = read(0, buf, sizeof buf);
      if (n <= 0) return 0;
      line.append(buf, static_cast<size_t>(n));
      size_t nl;
      while ((nl = line.find('\n')) != std::string::npos) {
        std::istringstream in(line.substr(0, nl));
        line.erase(0, nl + 1);
        std::string verb, path;
        uint32_t kind = 0, w = 0;
        int32_t l = 0;
        in >> verb >> kind >> w >> l >> path;
        if (verb != "send") continue;
        int32_t r = 0;
        const IpcSendResult s = self.Send(program, IpcPacket{kind, 0, 0, w, l, 0, path}, &r, waitMs);
        std::printf("answer %d %d\n", static_cast<int>(s), r);
        std::fflush(stdout);
      }
    }
    self.Dispatch();
  }
}
