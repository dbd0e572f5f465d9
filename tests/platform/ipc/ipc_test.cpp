#include "platform/ipc/ipc.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Raw(uint32_t kind, uint32_t pathBytes, const std::string& tail, size_t extra = 0) {
  IpcPacket p;
  p.kind = kind;
  auto b = EncodeIpcPacket(p);
  b[28] = static_cast<uint8_t>(pathBytes);
  b[29] = static_cast<uint8_t>(pathBytes >> 8);
  b.insert(b.end(), tail.begin(), tail.end());
  b.insert(b.end(), extra, 0);
  return b;
}

TEST(IpcPacket, RoundTripsAndRefusesEveryMalformedLayout) {
  IpcPacket p;
  p.kind = IPC_SYNC;
  p.sender = 0x1122334455667788ull;
  p.sequence = 9;
  p.wParam = 206;
  p.lParam = -5;
  p.result = 3;
  p.path = "/home/u/a.vip";
  const auto bytes = EncodeIpcPacket(p);
  ASSERT_EQ(bytes.size(), kIpcHeaderBytes + p.path.size() + 1);
  IpcPacket q;
  ASSERT_TRUE(DecodeIpcPacket(bytes.data(), bytes.size(), &q));
  EXPECT_EQ(q.sender, p.sender);
  EXPECT_EQ(q.lParam, -5);
  EXPECT_EQ(q.path, p.path);
  const std::string longPath(5000, 'x');
  const std::string limitPath(kIpcMaxPath, 'y');
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool ok;
  } cases[] = {
      {"short", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20), false},
      {"long", Raw(IPC_SYNC, 0, "", 1), false},
      {"unknown kind", Raw(9, 0, ""), false},
      {"reply of an unknown kind", Raw(IPC_REPLY | 5, 0, ""), false},
      {"unterminated", Raw(IPC_SYNC, 3, "abc"), false},
      {"two zeros", Raw(IPC_SYNC, 4, std::string("a\0b\0", 4)), false},
      {"5000-byte path", Raw(IPC_SYNC, 5001, longPath + std::string(1, '\0')), false},
      {"4096-byte path", Raw(IPC_SYNC, kIpcMaxPath + 1, limitPath + std::string(1, '\0')), true},
      {"reply", Raw(IPC_REPLY | IPC_OPEN, 0, ""), true},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeIpcPacket(c.bytes.data(), c.bytes.size(), &q), c.ok) << c.name;
}

std::string SocketOf(const fs::path& folder, uint64_t id) {
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.sock", static_cast<unsigned long long>(id));
  return (folder / name).string();
}

// The address a peer written for the test connects to. A path longer than
// an address holds (a long TMPDIR) is reached as the program reaches it:
// through its folder held open, named under /proc/self/fd (the folder's
// descriptor is kept until the process ends).
sockaddr_un AddressOf(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string name = path;
  if (name.size() >= sizeof addr.sun_path) {
    const fs::path p(path);
    const int dir = open(p.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    name = "/proc/self/fd/" + std::to_string(dir) + "/" + p.filename().string();
  }
  std::strncpy(addr.sun_path, name.c_str(), sizeof addr.sun_path - 1);
  return addr;
}

class IpcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("tess_ipc_" + std::to_string(getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::string error;
    ASSERT_TRUE(a.Start(folder.string(), &error)) << error;
  }
  void TearDown() override {
    StopB();
    fs::remove_all(folder);
  }
  // B lives in a thread of its own, answering until stopped.
  void StartB(IpcEndpoint::Handler h) {
    b = std::make_unique<IpcEndpoint>();
    std::string error;
    ASSERT_TRUE(b->Start(folder.string(), &error)) << error;
    b->SetHandler(std::move(h));
    running = true;
    thread = std::thread([this] {
      while (running) {
        b->Dispatch();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
  }
  void StopB() {
    running = false;
    if (thread.joinable()) thread.join();
  }
  fs::path folder;
  IpcEndpoint a;
  std::unique_ptr<IpcEndpoint> b;
  std::thread thread;
  std::atomic<bool> running{false};
};

TEST_F(IpcTest, ASendIsAnsweredAndASendBackDuringItWorks) {
  const uint64_t aId = a.Id();
  int aHandled = 0;
  a.SetHandler([&](const IpcPacket& p) {
    ++aHandled;
    return static_cast<int32_t>(p.wParam + 1);
  });
  std::atomic<int32_t> backResult{0};
  StartB([&, aId](const IpcPacket& p) {
    if (p.wParam == 2) {
      // Ask A while A waits for this answer.
      int32_t r = 0;
      if (b->Send(aId, IpcPacket{IPC_SYNC, 0, 0, 40, 0, 0, {}}, &r) == IpcSendResult::kAnswered) backResult = r;
    }
    return static_cast<int32_t>(p.lParam * 2);
  });
  int32_t r = 0;
  IpcPacket p;
  p.kind = IPC_SYNC;
  p.wParam = 1;
  p.lParam = 21;
  ASSERT_EQ(a.Send(b->Id(), p, &r), IpcSendResult::kAnswered);
  EXPECT_EQ(r, 42);
  p.wParam = 2;
  ASSERT_EQ(a.Send(b->Id(), p, &r), IpcSendResult::kAnswered);
  EXPECT_EQ(r, 42);
  EXPECT_EQ(aHandled, 1);
  EXPECT_EQ(backResult.load(), 41);
  EXPECT_EQ(a.Broadcast(p), 1);
}

TEST_F(IpcTest, AHungPeerCostsOneWaitAndAGonePeerIsToldApart) {
  StartB([](const IpcPacket& p) {
    if (p.wParam == 1) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    return 0;
  });
  IpcPacket p;
  p.kind = IPC_SYNC;
  p.wParam = 1;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(a.Send(b->Id(), p, nullptr, 300), IpcSendResult::kTimedOut);
  const auto waited = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(waited, std::chrono::milliseconds(300));
  EXPECT_LT(waited, std::chrono::milliseconds(1200));
  // Answered again once it is free.
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  p.wParam = 0;
  EXPECT_EQ(a.Send(b->Id(), p, nullptr), IpcSendResult::kAnswered);
  const uint64_t gone = b->Id();
  StopB();
  b.reset();
  EXPECT_EQ(a.Send(gone, p, nullptr), IpcSendResult::kGone);
  EXPECT_EQ(a.Broadcast(p), 0);
}

TEST_F(IpcTest, MalformedPacketsAreRefusedUnanswered) {
  std::atomic<int> handled{0};
  StartB([&](const IpcPacket&) {
    ++handled;
    return 0;
  });
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un addr = AddressOf(SocketOf(folder, b->Id()));
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  for (const auto& bytes : {Raw(IPC_SYNC, 0, "", 3), Raw(77, 0, ""), Raw(IPC_SYNC, 2, "ab"),
                            Raw(IPC_SYNC, 5001, std::string(5000, 'p') + std::string(1, '\0'))})
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  StopB();
  EXPECT_EQ(b->Refused(), 4);
  EXPECT_EQ(handled.load(), 0);
  close(fd);
}

// A program of another user that reaches the socket (a folder opened to
// all) is refused unheard.
TEST_F(IpcTest, APeerOfAnotherUserIsRefusedUnheard) {
  if (getuid() != 0) GTEST_SKIP() << "only root can speak as another user here";
  std::atomic<int> handled{0};
  StartB([&](const IpcPacket&) {
    ++handled;
    return 0;
  });
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.sock", static_cast<unsigned long long>(b->Id()));
  const fs::path socketPath = folder / name;
  fs::permissions(folder, fs::perms::all);
  fs::permissions(socketPath, fs::perms::all);
  // Made before the fork: the child only makes system calls.
  IpcPacket p;
  p.kind = IPC_SYNC;
  p.wParam = 102;
  const auto bytes = EncodeIpcPacket(p);
  sockaddr_un addr = AddressOf(socketPath);
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(3);
    (void)!send(fd, bytes.data(), bytes.size(), 0);
    usleep(100000);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the other user's program could not reach the socket";
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  StopB();
  EXPECT_EQ(handled.load(), 0);
}


// A second process, driven by the test through two pipes: it tells when it
// is ready (and what it has to say) and holds until the test lets it go.
struct Child {
  pid_t pid = -1;
  int ready = -1;  // read end: the child writes when ready
  int hold = -1;   // write end: closing it lets the child end
  template <typename Body>
  explicit Child(Body body) {
    int up[2], down[2];
    if (pipe(up) != 0 || pipe(down) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(up[0]);
      close(down[1]);
      body(up[1], down[0]);
      _exit(0);
    }
    close(up[1]);
    close(down[0]);
    ready = up[0];
    hold = down[1];
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  template <typename T>
  T Read() {
    T v{};
    size_t got = 0;
    while (got < sizeof v) {
      const ssize_t n = read(ready, reinterpret_cast<char*>(&v) + got, sizeof v - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    return v;
  }
  void End() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(ready);
    close(hold);
    pid = -1;
  }
  ~Child() { End(); }
};

// Waits in the child until the test closes its end.
void Hold(int hold) {
  char c;
  while (read(hold, &c, 1) > 0) {
  }
}

// Every limit holds at connect as well as at the answer: a socket that
// never accepts and a program that is stopped each cost one bounded wait
// per send, however full their queue, and a stopped program that goes on
// answers again.
TEST_F(IpcTest, APeerThatNeverAcceptsOrIsStoppedCostsOneBoundedWait) {
  IpcPacket p;
  p.kind = IPC_SYNC;
  p.wParam = 102;
  const uint64_t silentId = 0x5157000000000001ull;
  const std::string silentPath = SocketOf(folder, silentId);
  Child silent([&](int up, int hold) {
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    const sockaddr_un addr = AddressOf(silentPath);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 0) != 0) _exit(1);
    const char ok = 1;
    (void)!write(up, &ok, 1);
    Hold(hold);
  });
  ASSERT_EQ(silent.Read<char>(), 1);
  // Far more sends than its queue holds.
  for (int i = 0; i < 24; ++i) ASSERT_EQ(a.Send(silentId, p, nullptr, 20), IpcSendResult::kTimedOut) << i;
  silent.End();

  Child stopped([&](int up, int hold) {
    IpcEndpoint e;
    std::string error;
    if (!e.Start(folder.string(), &error)) _exit(1);
    e.SetHandler([](const IpcPacket& in) { return static_cast<int32_t>(in.wParam + 1); });
    const uint64_t id = e.Id();
    (void)!write(up, &id, sizeof id);
    for (;;) {
      std::vector<pollfd> fds{{hold, POLLIN, 0}};
      for (int d : e.WaitDescriptors()) fds.push_back({d, POLLIN, 0});
      poll(fds.data(), fds.size(), -1);
      if (fds[0].revents) break;
      e.Dispatch();
    }
  });
  const uint64_t stoppedId = stopped.Read<uint64_t>();
  ASSERT_NE(stoppedId, 0u);
  int32_t r = 0;
  ASSERT_EQ(a.Send(stoppedId, p, &r), IpcSendResult::kAnswered);
  EXPECT_EQ(r, 103);
  kill(stopped.pid, SIGSTOP);
  int status = 0;
  ASSERT_EQ(waitpid(stopped.pid, &status, WUNTRACED), stopped.pid);
  ASSERT_TRUE(WIFSTOPPED(status));
  for (int i = 0; i < 24; ++i) ASSERT_EQ(a.Send(stoppedId, p, nullptr, 20), IpcSendResult::kTimedOut) << i;
  kill(stopped.pid, SIGCONT);
  r = 0;
  EXPECT_EQ(a.Send(stoppedId, p, &r, 10000), IpcSendResult::kAnswered);
  EXPECT_EQ(r, 103);
}

// A process that opens connection after connection gets at most the cap of
// descriptors, the oldest idle ones closed; a peer whose connection was
// closed meanwhile is answered on a new one.
TEST_F(IpcTest, AFloodOfConnectionsHoldsNoMoreThanTheCap) {
  IpcEndpoint peer;
  std::string error;
  ASSERT_TRUE(peer.Start(folder.string(), &error)) << error;
  a.SetHandler([](const IpcPacket& in) { return static_cast<int32_t>(in.wParam); });
  // The peer's send runs in a thread while this one serves A until the
  // answer is in.
  auto peerSends = [&](uint32_t w) {
    std::atomic<int> done{0};
    int wake[2];
    EXPECT_EQ(pipe(wake), 0);
    int32_t result = -1;
    IpcSendResult r = IpcSendResult::kGone;
    std::thread t([&] {
      IpcPacket p;
      p.kind = IPC_SYNC;
      p.wParam = w;
      r = peer.Send(a.Id(), p, &result, 10000);
      done = 1;
      const char c = 1;
      (void)!write(wake[1], &c, 1);
    });
    while (!done) {
      std::vector<pollfd> fds{{wake[0], POLLIN, 0}};
      for (int d : a.WaitDescriptors()) fds.push_back({d, POLLIN, 0});
      poll(fds.data(), fds.size(), -1);
      a.Dispatch();
    }
    t.join();
    close(wake[0]);
    close(wake[1]);
    return r == IpcSendResult::kAnswered ? result : -1;
  };
  constexpr int kFlood = 400;
  const std::string target = SocketOf(folder, a.Id());
  // Made before the peer connects, so that it holds no copy of A's end of
  // that connection; it floods when told.
  Child flood([&](int up, int hold) {
    char go;
    if (read(hold, &go, 1) != 1) _exit(1);
    const sockaddr_un addr = AddressOf(target);
    int made = 0;
    for (int i = 0; i < kFlood; ++i) {
      const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
      if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) break;
      ++made;
    }
    (void)!write(up, &made, sizeof made);
    Hold(hold);
  });
  ASSERT_EQ(peerSends(7), 7);
  const char go = 1;
  ASSERT_EQ(write(flood.hold, &go, 1), 1);
  // Serve until the flood has made every connection.
  for (;;) {
    std::vector<pollfd> fds{{flood.ready, POLLIN, 0}};
    for (int d : a.WaitDescriptors()) fds.push_back({d, POLLIN, 0});
    poll(fds.data(), fds.size(), -1);
    if (fds[0].revents) break;
    a.Dispatch();
  }
  EXPECT_EQ(flood.Read<int>(), kFlood);
  a.Dispatch();
  EXPECT_LE(a.WaitDescriptors().size(), 1 + kIpcMaxConnections);
  // The peer's old connection went in the flood; it is heard on a new one.
  EXPECT_EQ(peerSends(9), 9);
  EXPECT_LE(a.WaitDescriptors().size(), 1 + kIpcMaxConnections);
}

// A folder whose socket paths run past what a socket address holds (a
// runtime folder deep in a long temporary path): both ends start there,
// their sockets lie in it, a send is answered and a broadcast finds the peer.
TEST(IpcLongFolder, SocketsInAFolderOfAVeryLongPathStillWork) {
  const fs::path base = fs::temp_directory_path() / ("tess_ipc_long_" + std::to_string(getpid()));
  const fs::path folder = base / std::string(100, 'd') / std::string(100, 'e');
  fs::create_directories(folder);
  // Removed also when a check below ends the test.
  const std::unique_ptr<const fs::path, void (*)(const fs::path*)> removed(&base, [](const fs::path* p) {
    std::error_code ec;
    fs::remove_all(*p, ec);
  });
  {
    IpcEndpoint a, b;
    std::string error;
    ASSERT_TRUE(a.Start(folder.string(), &error)) << error;
    ASSERT_TRUE(b.Start(folder.string(), &error)) << error;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
    std::atomic<bool> running{true};
    b.SetHandler([](const IpcPacket& p) { return static_cast<int32_t>(p.lParam + 1); });
    std::thread answering([&] {
      while (running) {
        b.Dispatch();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    int32_t r = 0;
    EXPECT_EQ(a.Send(b.Id(), IpcPacket{IPC_SYNC, 0, 0, 0, 41, 0, {}}, &r), IpcSendResult::kAnswered);
    EXPECT_EQ(r, 42);
    EXPECT_EQ(a.Broadcast(IpcPacket{IPC_SYNC, 0, 0, 0, 1, 0, {}}), 1);
    running = false;
    answering.join();
  }
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST(IpcFolder, TheRuntimeFolderOrATmpFolderOfOurOwn) {
  std::error_code ec;
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string keep = saved ? saved : "";
  const fs::path base = fs::temp_directory_path() / ("tess_ipc_rt_" + std::to_string(getpid()));
  fs::create_directories(base);
  setenv("XDG_RUNTIME_DIR", base.c_str(), 1);
  std::string error;
  EXPECT_EQ(IpcFolder(&error), (base / "tessaroven").string());
  EXPECT_EQ(fs::status(base / "tessaroven").permissions() & fs::perms::all, fs::perms::owner_all);
  // A file where the folder should be is no folder.
  fs::remove_all(base / "tessaroven");
  { FILE* f = std::fopen((base / "tessaroven").c_str(), "w"); std::fclose(f); }
  EXPECT_EQ(IpcFolder(&error), "");
  EXPECT_NE(error.find("not a folder"), std::string::npos);
  unsetenv("XDG_RUNTIME_DIR");
  const fs::path fallback = "/tmp/tessaroven-" + std::to_string(getuid());
  const bool hadFallback = fs::exists(fallback);
  EXPECT_EQ(IpcFolder(&error), fallback.string());
  if (getuid() == 0) {
    // Root can make the folder another user's: it is refused.
    const fs::path other = "/tmp/tessaroven-0";
    if (chown(other.c_str(), 65534, 65534) == 0) {
      EXPECT_EQ(IpcFolder(&error), "");
      EXPECT_NE(error.find("another user"), std::string::npos);
      chown(other.c_str(), 0, 0);
    }
  }
  if (!keep.empty()) setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
  // A running program's sockets may lie in a folder that was there before.
  if (!hadFallback) fs::remove(fallback, ec);
  fs::remove_all(base);
}

}  // namespace
