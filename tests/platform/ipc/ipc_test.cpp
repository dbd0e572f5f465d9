#include "platform/ipc/ipc.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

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
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.sock", static_cast<unsigned long long>(b->Id()));
  std::strcpy(addr.sun_path, (folder / name).c_str());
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
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, socketPath.c_str());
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

TEST(IpcFolder, TheRuntimeFolderOrATmpFolderOfOurOwn) {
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
  EXPECT_EQ(IpcFolder(&error), "/tmp/tessaroven-" + std::to_string(getuid()));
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
  fs::remove_all(base);
}

}  // namespace
