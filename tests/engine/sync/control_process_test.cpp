// The control messages between two processes: the program here, the
// cmmessage harness as its peer.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/services/mixer.h"
#include "engine/sync/control.h"
#include "engine/sync/control_state.h"
#include "engine/transport/state.h"
#include "mixer/services/control.h"
#include "model/project/viewsection.h"
#include "model/store/sample.h"
#include "platform/ipc/ipc.h"
#include "tests/engine/sync/sync_fixture.h"
#include "tests/support/projekt_builder.h"

namespace {

namespace fs = std::filesystem;

// Runs the program's control messages across a real process border, with this test as the program
// and a forked cmmessage as its peer. Harness writes commands to the peer's input and reads the
// lines it prints, pumping the program's message queue while it waits. RuntimeFolder points both
// sides at a folder of the test's own and has to exist before either starts. The peer must have
// said "ready" before RegisterCmMessages announces the program, or it would miss the announcement.
// Messages are then checked in both directions by their answers and by their effect on project,
// transport and mixer.
class Harness {
 public:
  // The pipe in carries commands to the child's standard input, the pipe out brings back its
  // standard output.
  explicit Harness(const std::string& folder) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      // The child gives up the test's ends. If it kept the write end of its own input, it would
      // never read an end of file there.
      close(in[1]);
      close(out[0]);
      // What is checked is each answer, not its speed: the peer waits for
      // it however long a loaded machine takes to give it.
      execl(TESS_CMMESSAGE, "cmmessage", folder.c_str(), "600000", nullptr);
      // Reached only if execl fails. _exit leaves without running the exit handlers and stream
      // flushes copied from the test process.
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
    // A read with nothing to fetch must return at once, since Await has to go on pumping messages
    // between reads.
    fcntl(fromChild_, F_SETFL, O_NONBLOCK);
  }
  ~Harness() {
    Kill();
    close(toChild_);
    close(fromChild_);
  }
  // May be called more than once, by a test and again by the destructor, because pid_ becomes -1.
  // Waiting for the child also means that it is gone when this returns, so the next send meets a
  // dead peer.
  void Kill() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  // The newline ends the command for the peer, which acts on whole lines only; it is the extra
  // byte in the length.
  void Say(const std::string& line) { (void)!write(toChild_, (line + "\n").data(), line.size() + 1); }
  // Waits for a line of the harness starting with `prefix`, pumping the
  // program's queue meanwhile; gives it ("" after 5 s).
  std::string Await(const std::string& prefix) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      char buf[512];
      const ssize_t n = read(fromChild_, buf, sizeof buf);
      // Bytes are gathered over several reads, since a read may end in the middle of a line. What
      // follows the line returned stays in text_ for the next call.
      if (n > 0) text_.append(buf, static_cast<size_t>(n));
      size_t nl;
      while ((nl = text_.find('\n')) != std::string::npos) {
        std::string line = text_.substr(0, nl);
        text_.erase(0, nl + 1);
        // Lines with another beginning are dropped for good. Waiting for "answer" thus skips a
        // "heard" line printed before it, and that line can't be awaited later.
        if (line.rfind(prefix, 0) == 0) return line;
      }
      // The program answers the peer from this same thread. Without the pumping the peer would
      // wait for its answer while the test waits for the peer's line.
      PumpMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // An empty string fails the caller's comparison, so a silent peer ends in a failed test and
    // not in a hang.
    return {};
  }

 private:
  pid_t pid_ = -1;
  int toChild_ = -1, fromChild_ = -1;
  std::string text_;
};

// A runtime folder of the test's own for the control messages, the
// process's own given back at the end, however the test ends.
struct RuntimeFolder {
  // The process id in the name keeps test processes that run at the same time apart; a folder left
  // under the same name is removed first.
  explicit RuntimeFolder(const std::string& tag)
      : dir(fs::temp_directory_path() / (tag + std::to_string(getpid()))) {
    fs::remove_all(dir);
    fs::create_directories(dir / "tessaroven");
    // Copied into a string at once, because setenv may make the pointer from getenv invalid.
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved = old;
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  }
  ~RuntimeFolder() {
    if (saved.empty())
      unsetenv("XDG_RUNTIME_DIR");
    else
      setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    // The overload with an error code doesn't throw, which matters in a destructor.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  fs::path dir;
  std::string saved;
};

// A runtime folder the program may not use (a file, a link to elsewhere):
// it runs without the link, and says so once, naming the folder and why.
TEST_F(SyncTest, ARefusedRuntimeFolderIsSaidOnce) {
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link" : "a file");
    const RuntimeFolder runtime("trf");
    const fs::path folder = runtime.dir / "tessaroven";
    // The constructor has already made a proper folder here; it has to go before a link or a file
    // can take its name.
    fs::remove_all(folder);
    if (link) {
      fs::create_directories(runtime.dir / "elsewhere");
      fs::create_directory_symlink(runtime.dir / "elsewhere", folder);
    } else {
      // The temporary stream closes at the end of the statement, so the file exists before the
      // registration looks at it.
      std::ofstream(folder) << "not a folder";
    }
    InstallControl();
    // Emptied for both cases, so the single box counted below belongs to this registration.
    ui->shown.clear();
    EXPECT_EQ(control::RegisterCmMessages(), 0);
    EXPECT_EQ(ProgramIpc(), nullptr);
    std::vector<std::string> boxes;
    for (const auto& shown : ui->shown)
      if (shown.kind == ScriptedUi::Shown::Box) boxes.push_back(shown.text);
    ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
    // The link is refused with the same words as the file, although it leads to a real folder.
    EXPECT_NE(boxes[0].find(folder.string() + ": not a folder"), std::string::npos) << boxes[0];
  }
}

TEST_F(SyncTest, ControlMessagesBothWaysBetweenTwoProcesses) {
  const RuntimeFolder runtime("tcp");
  InstallControl();
  ProjektInfo* p = Current(10);
  {
    Harness peer((runtime.dir / "tessaroven").string());
    // The peer prints this after its endpoint has started, so from here on it can hear the program
    // announce itself.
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
    // In the answers the first number is the outcome of the send and the second the program's
    // result. The query 207 gives 1 after the start 102 and 0 after the stop 103.
    for (const auto& c : cases) {
      peer.Say(c.say);
      EXPECT_EQ(peer.Await("answer"), c.answer) << c.say;
      // The message counts in milliseconds and the project in samples: 2000 ms become 2 * kRate.
      if (std::string(c.say) == "send 3 100 2000") { EXPECT_EQ(p->pi_RangeInfo.ri_Left, 2 * kRate); }
    }
    // Program to peer: each sender's sub-command arrives.
    control::CmSendStart();
    EXPECT_EQ(peer.Await("heard 3"), "heard 3 102 0 ");
    control::CmSendSync(CM_AUTOMATION_RECEIVE, 1);
    EXPECT_EQ(peer.Await("heard 3"), "heard 3 212 1 ");
    control::CmSendParameter(2, 40, 100);
    // Channel and value share one word, the value lifted by 0x8000 so that negative ones fit: 2 <<
    // 16 | 32868 = 163940. The parameter number 40 travels in the other.
    EXPECT_EQ(peer.Await("heard 4"), "heard 4 " + std::to_string(2u << 16 | (0x8000 + 100)) + " 40 ");
    // Killed: it leaves the list at the next send.
    peer.Kill();
    control::CmSendStop();
    EXPECT_TRUE(TheControlState.peers.empty());
  }
  StopProgramIpc();
}

// What the mixer is told by the control messages.
struct HeardMixer final : EngineMixer {
  void ResetAutomationSendState(ProjektInfo*) override {}
  void SendAutomationValues(ProjektInfo*, int32_t, int32_t) override {}
  void FollowMixerAutomation(PlayUnit*, int32_t) override {}
  void ReceiveAutomationValue(int32_t track, int32_t paramId, int32_t value, int32_t time, int32_t previous) override {
    // Keeps the arguments in the order of the parameters, so one comparison checks them all.
    values.push_back({track, paramId, value, time, previous});
  }
  void SetAutomationSendSwitch(bool on) override { send = on; }
  void SetAutomationReceiveSwitch(bool on) override { receive = on; }
  std::vector<std::vector<int32_t>> values;
  bool send = false, receive = false;
};

// Global because the placer handed to SetFramePlacer is a lambda without captures.
std::vector<std::pair<int32_t, bool>> g_placed;

TEST_F(SyncTest, EverySubCommandBothWaysBetweenTwoProcessesWithItsEffect) {
  const RuntimeFolder runtime("tcq");
  InstallControl();
  HeardMixer mixer;
  // The service holds the address of a local object, so it is uninstalled at the end of the test,
  // before the mixer goes out of scope.
  Service<EngineMixer>::Install(&mixer);
  g_placed.clear();
  control::SetFramePlacer([](int32_t top, bool upper) {
    g_placed.push_back({top, upper});
    // Two different results show which half was asked for: the 400 of the upper one comes back
    // below in the message SetHalfHeightWindow sends.
    return upper ? int32_t{400} : int32_t{800};
  });
  ProjektInfo* p = Current(10);
  {
    Harness peer((runtime.dir / "tessaroven").string());
    ASSERT_EQ(peer.Await("ready"), "ready");
    ASSERT_EQ(control::RegisterCmMessages(), 1);
    ASSERT_EQ(peer.Await("heard 1"), "heard 1 1 0 ");
    auto send = [&](uint32_t kind, uint32_t w, int32_t l, const std::string& path = {}) {
      peer.Say("send " + std::to_string(kind) + " " + std::to_string(w) + " " + std::to_string(l) +
               (path.empty() ? "" : " " + path));
      const std::string a = peer.Await("answer");
      // The prefix "answer 0 " is nine characters long, so the result starts at index 9. A missing
      // answer gives -1.
      return a.size() > 9 ? std::stoi(a.substr(9)) : -1;  // "answer 0 <result>"
    };

    // Peer to program, each sub-command with what it does here.
    EXPECT_EQ(send(IPC_SYNC, CM_POSITION, 2500), 1);
    EXPECT_EQ(p->pi_RangeInfo.ri_Left, kRate * 5 / 2);
    EXPECT_EQ(send(IPC_SYNC, CM_QUERY_POSITION, 0), 2500);
    EXPECT_EQ(send(IPC_SYNC, CM_PRELOAD, 7000), 1);
    EXPECT_EQ(p->pi_RangeInfo.ri_Left, kRate * 5 / 2) << "the preload takes the selection, not the value";
    EXPECT_EQ(send(IPC_SYNC, CM_QUERY_STATE, 0), 0) << "preloaded is not playing";
    EXPECT_EQ(send(IPC_SYNC, CM_START, 0), 1);
    EXPECT_EQ(send(IPC_SYNC, CM_QUERY_STATE, 0), 1);
    // Set by hand, so that the stop has a running bit to clear.
    TheSettings.SyncFlags |= SYNC_SMPTE_RUNNING;
    EXPECT_EQ(send(IPC_SYNC, CM_STOP, 0), 1);
    EXPECT_EQ(send(IPC_SYNC, CM_QUERY_STATE, 0), 0);
    EXPECT_FALSE(TheSettings.SyncFlags & SYNC_SMPTE_RUNNING);
    EXPECT_EQ(send(IPC_SYNC, CM_WINDOW_TOP, 300), 1);
    EXPECT_EQ(g_placed, (std::vector<std::pair<int32_t, bool>>{{300, false}}));
    EXPECT_EQ(send(IPC_SYNC, CM_VIEW_START, 1000), 1);
    EXPECT_EQ(send(IPC_SYNC, CM_VIEW_END, 3000), 1);
    const ViewSection* vs = TrackSection(GetTrack(p, 0), p->pi_ActiveDisplay);
    ASSERT_NE(vs, nullptr);
    EXPECT_EQ(vs->vs_StartSample, kRate);
    EXPECT_EQ(vs->vs_EndSample, 3 * kRate);
    EXPECT_EQ(send(IPC_SYNC, CM_WIND_FORWARD, 0), 1);
    // 18 is winding forwards, 16 winding back and -1 no winding.
    EXPECT_EQ(WindDirection, 18);
    EXPECT_EQ(send(IPC_SYNC, CM_WIND_FORWARD_END, 0), 1);
    EXPECT_EQ(WindDirection, -1);
    EXPECT_EQ(send(IPC_SYNC, CM_WIND_BACK, 0), 1);
    EXPECT_EQ(WindDirection, 16);
    EXPECT_EQ(send(IPC_SYNC, CM_WIND_BACK_END, 0), 1);
    EXPECT_EQ(WindDirection, -1);
    EXPECT_EQ(send(IPC_SYNC, CM_CURRENT_FILE, 0, "/x/y.rap"), 1) << "sent only";
    // Two times are sent so that the parameter message below has a current and a previous one,
    // expected as 2 * kRate and kRate.
    EXPECT_EQ(send(IPC_SYNC, CM_TIME, 1000), 1);
    EXPECT_EQ(send(IPC_SYNC, CM_TIME, 2000), 1);
    EXPECT_EQ(send(IPC_SYNC, CM_AUTOMATION_SEND, 1), 1);
    EXPECT_EQ(send(IPC_SYNC, CM_AUTOMATION_RECEIVE, 1), 1);
    EXPECT_TRUE(mixer.send);
    EXPECT_TRUE(mixer.receive);
    EXPECT_EQ(send(IPC_SYNC, 150, 0), 1) << "an unknown sub-command is answered 1";

    // On a VIP of four stereo tracks: a parameter of channel 5 is track 2's,
    // with the play clocks received; a record start at 4000 ms locates there.
    ProjektInfo* vip = ProjektBuilder("CTRL.VIP").Vip(6).Tracks(4).Folder(dir.string() + "/").Make();
    ASSERT_NE(vip, nullptr);
    // The channel arithmetic rests on this: with two channels to a track, channel 5 belongs to
    // track 5 / 2 = 2.
    ASSERT_EQ(GetTrack(vip, 0)->si_Channels, 2);
    vip->pi_Size = 20 * kRate;
    CurrentProjekt = vip;
    EXPECT_EQ(send(IPC_PARAMETER, 5u << 16 | (0x8000 - 12), 40), 1);
    ASSERT_EQ(mixer.values.size(), 1u);
    EXPECT_EQ(mixer.values[0], (std::vector<int32_t>{2, 40, -12, 2 * kRate, kRate}));
    // The record and solo buttons of its tracks; a track it lacks is ignored.
    EXPECT_EQ(send(IPC_SYNC, CM_TRACK_RECORD, 1 << 16 | 3), 1);
    // The upper half of the value switches the button and the lower half names the track, counted
    // from 0: 1 << 16 | 3 turns on the fourth.
    EXPECT_TRUE(GetTrack(vip, 3)->si_TrackFlags & TRK_RECORD);
    EXPECT_EQ(send(IPC_SYNC, CM_TRACK_RECORD, 0 << 16 | 3), 1);
    EXPECT_FALSE(GetTrack(vip, 3)->si_TrackFlags & TRK_RECORD);
    EXPECT_EQ(send(IPC_SYNC, CM_TRACK_SOLO, 1 << 16 | 1), 1);
    EXPECT_TRUE(GetTrack(vip, 1)->si_TrackFlags & TRK_SOLO);
    EXPECT_EQ(send(IPC_SYNC, CM_TRACK_SOLO, 1 << 16 | 40), 1);
    // Moves away first, so that the locate to 4000 ms shows as a change.
    EXPECT_EQ(send(IPC_SYNC, CM_POSITION, 15000), 1);
    EXPECT_EQ(vip->pi_RangeInfo.ri_Left, 15 * kRate);
    EXPECT_EQ(send(IPC_SYNC, CM_RECORD_AT, 4000), 1);
    // The queue is pumped after the answer and before the position is read, so that work the
    // record start has put there can run.
    for (int i = 0; i < 50; ++i) PumpMessages();
    EXPECT_EQ(vip->pi_RangeInfo.ri_Left, 4 * kRate) << "milliseconds become samples";
    EXPECT_EQ(send(IPC_SYNC, CM_STOP, 0), 1);
    CurrentProjekt = p;

    // Program to peer: every sender's sub-command and value.
    const std::string vipPath = (dir / "SONG.VIP").string();
    { std::ofstream((dir / "SONG.csn").string()) << "x"; }
    // With a factor of 2 the position and the preload are halved on the way out, 3000 to 1500 and
    // 10000 to 5000, while CmSendTime passes its 1234 unchanged.
    TheSettings.SyncFX = 2.0;
    struct Out {
      std::function<void()> send;
      std::string heard;
    } outs[] = {
        {[] { control::CmSendPosition(3000); }, "heard 3 100 1500 "},
        {[] { control::CmSendPreload(10000); }, "heard 3 101 5000 "},
        {[] { control::CmSendStart(); }, "heard 3 102 0 "},
        {[] { control::CmSendStop(); }, "heard 3 103 0 "},
        {[] { control::SetHalfHeightWindow(); }, "heard 3 105 400 "},
        {[] { control::CmSendTrackParameter(3, 1); }, "heard 3 200 " + std::to_string(1 << 16 | 3) + " "},
        {[vipPath] { control::CmSendFileLoad(vipPath); }, "heard 3 202 0 " + vipPath},
        {[] { control::CmSendFileName("/songs/a b.vip"); }, "heard 3 204 0 /songs/a b.vip"},
        {[] { control::CmSendTime(1234); }, "heard 3 206 1234 "},
        {[] { control::CmSendSync(CM_AUTOMATION_SEND, 1); }, "heard 3 211 1 "},
        {[] { control::CmSendSync(CM_AUTOMATION_RECEIVE, 0); }, "heard 3 212 0 "},
        {[] { control::CmSendParameter(5, 7, -3); }, "heard 4 " + std::to_string(5u << 16 | (0x8000 - 3)) + " 7 "},
        // The mixer's road: its curve value comes lifted by 0x8000 already.
        {[] { ::CmSendParameter(6, 9, 0x8000 - 7); }, "heard 4 " + std::to_string(6u << 16 | (0x8000 - 7)) + " 9 "},
    };
    for (const Out& o : outs) {
      o.send();
      EXPECT_EQ(peer.Await("heard"), o.heard);
    }
    // No companion file: nothing is sent.
    control::CmSendFileLoad((dir / "ALONE.VIP").string());
    // Silence can't be awaited, so a harmless message follows: if the file load had been sent, its
    // line would come first and fail the comparison.
    control::CmSendTime(1);
    EXPECT_EQ(peer.Await("heard"), "heard 3 206 1 ");
    TheSettings.SyncFX = 1.0;
  }
  // Placer, mixer and link are global, so they are taken down here and don't reach the next test.
  control::SetFramePlacer(nullptr);
  Service<EngineMixer>::Install(nullptr);
  StopProgramIpc();
}

}  // namespace
