// The control messages between two processes: the program here, the
// cmmessage harness as its peer.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/sync/control.h"
#include "engine/sync/control_state.h"
#include "platform/ipc/ipc.h"
#include "tests/engine/sync/sync_fixture.h"

namespace {

namespace fs = std::filesystem;

class Harness {
 public:
  explicit Harness(const std::string& folder) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      execl(TESS_CMMESSAGE, "cmmessage", folder.c_str(), nullptr);
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
    fcntl(fromChild_, F_SETFL, O_NONBLOCK);
  }
  ~Harness() {
    Kill();
    close(toChild_);
    close(fromChild_);
  }
  void Kill() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  void Say(const std::string& line) { (void)!write(toChild_, (line + "\n").data(), line.size() + 1); }
  // Waits for a line of the harness starting with `prefix`, pumping the
  // program's queue meanwhile; gives it ("" after 5 s).
  std::string Await(const std::string& prefix) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      char buf[512];
      const ssize_t n = read(fromChild_, buf, sizeof buf);
      if (n > 0) text_.append(buf, static_cast<size_t>(n));
      size_t nl;
      while ((nl = text_.find('\n')) != std::string::npos) {
        std::string line = text_.substr(0, nl);
        text_.erase(0, nl + 1);
        if (line.rfind(prefix, 0) == 0) return line;
      }
      PumpMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return {};
  }

 private:
  pid_t pid_ = -1;
  int toChild_ = -1, fromChild_ = -1;
  std::string text_;
};

TEST_F(SyncTest, ControlMessagesBothWaysBetweenTwoProcesses) {
  const fs::path runtime = fs::temp_directory_path() / ("tcp" + std::to_string(getpid()));
  fs::remove_all(runtime);
  fs::create_directories(runtime / "tessaroven");
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = old ? old : "";
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  InstallControl();
  ProjektInfo* p = Current(10);
  {
    Harness peer((runtime / "tessaroven").string());
    ASSERT_EQ(peer.Await("ready"), "ready");
    EXPECT_EQ(control::RegisterCmMessages(), 1);
    EXPECT_EQ(peer.Await("heard 1"), "heard 1 1 0 ");  // the announcement
    // Peer to program: a position, a start, a stop, a query.
    struct Case {
      const char* say;
      const char* answer;
    } cases[] = {
        {"send 3 100 2000", "answer 0 1"},
        {"send 3 102 0", "answer 0 1"},
        {"send 3 207 0", "answer 0 1"},
        {"send 3 103 0", "answer 0 1"},
        {"send 3 207 0", "answer 0 0"},
    };
    for (const auto& c : cases) {
      peer.Say(c.say);
      EXPECT_EQ(peer.Await("answer"), c.answer) << c.say;
      if (std::string(c.say) == "send 3 100 2000") { EXPECT_EQ(p->pi_RangeInfo.ri_Left, 2 * kRate); }
    }
    // Program to peer: each sender's sub-command arrives.
    control::CmSendStart();
    EXPECT_EQ(peer.Await("heard 3"), "heard 3 102 0 ");
    control::CmSendSync(CM_AUTOMATION_RECEIVE, 1);
    EXPECT_EQ(peer.Await("heard 3"), "heard 3 212 1 ");
    control::CmSendParameter(2, 40, 100);
    EXPECT_EQ(peer.Await("heard 4"), "heard 4 " + std::to_string(2u << 16 | (0x8000 + 100)) + " 40 ");
    // Killed: it leaves the list at the next send.
    peer.Kill();
    control::CmSendStop();
    EXPECT_TRUE(TheControlState.peers.empty());
  }
  StopProgramIpc();
  if (saved.empty())
    unsetenv("XDG_RUNTIME_DIR");
  else
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  fs::remove_all(runtime);
}

}  // namespace
