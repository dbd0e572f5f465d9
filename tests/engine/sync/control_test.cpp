// The control messages between programs: this program's socket and peers
// played by endpoints in a thread of the test, as other programs would.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/render_file.h"
#include "engine/sync/control.h"
#include "engine/sync/control_state.h"
#include "platform/ipc/ipc.h"
#include "tests/engine/sync/sync_fixture.h"

namespace {

namespace fs = std::filesystem;

struct Heard {
  uint64_t from;
  uint32_t kind, wParam;
  int32_t lParam;
  std::string path;
};

// Peers that join as the protocol says (answering an announcement with
// their own open message) and note everything they hear.
class Peers {
 public:
  Peers(const std::string& folder, int count) {
    for (int i = 0; i < count; ++i) {
      auto e = std::make_unique<IpcEndpoint>();
      std::string error;
      EXPECT_TRUE(e->Start(folder, &error)) << error;
      IpcEndpoint* self = e.get();
      e->SetHandler([this, self](const IpcPacket& p) {
        {
          std::lock_guard lock(mutex);
          heard.push_back({self->Id(), p.kind, p.wParam, p.lParam, p.path});
        }
        if (p.kind == IPC_OPEN && p.wParam == 1) self->Send(p.sender, IpcPacket{IPC_OPEN, 0, 0, 0, 0, 0, {}}, nullptr);
        if (p.kind == IPC_SYNC && p.wParam == CM_START && hang) std::this_thread::sleep_for(std::chrono::milliseconds(1300));
        return 1;
      });
      ends.push_back(std::move(e));
    }
    thread = std::thread([this] {
      while (running) {
        {
          std::lock_guard lock(endsMutex);
          for (auto& e : ends)
            if (e) e->Dispatch();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
  }
  ~Peers() {
    running = false;
    thread.join();
  }
  std::vector<Heard> Of(uint32_t kind) {
    std::lock_guard lock(mutex);
    std::vector<Heard> out;
    for (const auto& h : heard)
      if (h.kind == kind) out.push_back(h);
    return out;
  }
  void Clear() {
    std::lock_guard lock(mutex);
    heard.clear();
  }
  uint64_t Id(int i) { return ends[i]->Id(); }
  // A peer sends to the program from the test's thread while the peers'
  // thread is held (so that nothing else uses its endpoint meanwhile).
  int32_t SendFrom(int i, uint32_t kind, uint32_t w, int32_t l, const std::string& path = {}) {
    std::lock_guard lock(endsMutex);
    int32_t r = 0;
    ends[i]->Send(program, IpcPacket{kind, 0, 0, w, l, 0, path}, &r);
    return r;
  }
  void Kill(int i) {
    std::lock_guard lock(endsMutex);
    ends[i].reset();
  }
  uint64_t program = 0;
  std::atomic<bool> hang{false};

 private:
  std::mutex mutex, endsMutex;
  std::vector<Heard> heard;
  std::vector<std::unique_ptr<IpcEndpoint>> ends;
  std::thread thread;
  std::atomic<bool> running{true};
};

class ControlTest : public SyncTest {
 protected:
  void SetUp() override {
    SyncTest::SetUp();
    // Short: a socket's path holds at most 107 bytes.
    static int run = 0;
    runtime = fs::temp_directory_path() / ("tcm" + std::to_string(getpid()) + "_" + std::to_string(++run));
    fs::remove_all(runtime);
    fs::create_directories(runtime);
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    saved = old ? old : "";
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    InstallControl();
  }
  void TearDown() override {
    StopProgramIpc();
    peers.reset();
    if (saved.empty())
      unsetenv("XDG_RUNTIME_DIR");
    else
      setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    fs::remove_all(runtime);
    SyncTest::TearDown();
  }
  std::string Folder() const { return (runtime / "tessaroven").string(); }
  // n peers, then the program starts and announces itself.
  int Start(int n) {
    std::string error;
    fs::create_directories(Folder());
    peers = std::make_unique<Peers>(Folder(), n);
    const int joined = control::RegisterCmMessages();
    peers->program = ProgramIpc()->Id();
    return joined;
  }
  // What a peer sends reaches the program through its queue.
  int32_t FromPeer(uint32_t sub, int32_t value, const std::string& path = {}) {
    int32_t r = -1;
    std::thread t([&] { r = peers->SendFrom(0, IPC_SYNC, sub, value, path); });
    for (int i = 0; i < 2000 && r == -1; ++i) {
      PumpMessages();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    t.join();
    return r;
  }
  fs::path runtime;
  std::string saved;
  std::unique_ptr<Peers> peers;
};

TEST_F(ControlTest, PeersJoinOnceAnEleventhIsIgnoredAndAKilledOneLeaves) {
  EXPECT_EQ(Start(11), 10);
  EXPECT_EQ(TheControlState.peers.size(), 10u);
  // Each joiner heard the announcement and one answer.
  EXPECT_EQ(peers->Of(IPC_OPEN).size(), 11u + 10u);
  peers->Clear();
  control::CmSendStart();
  EXPECT_EQ(peers->Of(IPC_SYNC).size(), 10u);
  // A peer gone without a word leaves at the next send.
  const uint64_t first = TheControlState.peers[0].id;
  for (int i = 0; i < 11; ++i)
    if (peers->Id(i) == first) peers->Kill(i);
  control::CmSendStop();
  EXPECT_EQ(TheControlState.peers.size(), 9u);
}

TEST_F(ControlTest, SendersScaleTimesLayOutParametersAndSkipEchoesOnlyWithinTheirHandler) {
  ProjektInfo* p = Current(20);
  ASSERT_EQ(Start(1), 1);
  peers->Clear();
  TheSettings.SyncFX = 2.0;
  control::CmSendPreload(10000);
  control::CmSendTrackParameter(3, 1);
  control::CmSendParameter(3, 77, -5);
  control::CmSendTime(1234);
  const auto sync = peers->Of(IPC_SYNC);
  ASSERT_EQ(sync.size(), 3u);
  EXPECT_EQ(sync[0].wParam, CM_PRELOAD);
  EXPECT_EQ(sync[0].lParam, 5000);
  EXPECT_EQ(sync[1].lParam, 1 << 16 | 3);
  const auto params = peers->Of(IPC_PARAMETER);
  ASSERT_EQ(params.size(), 1u);
  EXPECT_EQ(params[0].wParam, 3u << 16 | (0x8000 - 5));
  EXPECT_EQ(params[0].lParam, 77);

  // A received position is located at its plain milliseconds and sends
  // nothing; the next local send goes out.
  peers->Clear();
  EXPECT_EQ(FromPeer(CM_POSITION, 5000), 1);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 5 * kRate);
  EXPECT_TRUE(peers->Of(IPC_SYNC).empty());
  control::CmSendPreload(100);
  EXPECT_EQ(peers->Of(IPC_SYNC).size(), 1u);
  // A received start plays, and its own start message is not echoed.
  peers->Clear();
  EXPECT_EQ(FromPeer(CM_START, 0), 1);
  EXPECT_EQ(IsPlaying, 1);
  EXPECT_TRUE(peers->Of(IPC_SYNC).empty());
  EXPECT_EQ(FromPeer(CM_QUERY_STATE, 0), 1);
  EXPECT_EQ(FromPeer(CM_STOP, 0), 1);
  EXPECT_EQ(IsPlaying, 0);
  EXPECT_EQ(FromPeer(CM_QUERY_STATE, 0), 0);
}

TEST_F(ControlTest, ReceivedCommandsAsMendedAndAHungPeerCostsOneWait) {
  ProjektInfo* p = Current(5);
  ASSERT_EQ(Start(1), 1);
  Select(p, 1000, 1000);
  struct Case {
    uint32_t sub;
    int32_t value;
    int32_t left;  // the selection afterwards
  } cases[] = {
      {CM_POSITION, 2000, 2 * kRate},
      {CM_POSITION, 9000, 2 * kRate},    // past the end: ignored
      {CM_POSITION, -40, 2 * kRate},     // negative: ignored
      {CM_POSITION, 1000, kRate},
  };
  for (const auto& c : cases) {
    FromPeer(c.sub, c.value);
    EXPECT_EQ(p->pi_RangeInfo.ri_Left, c.left) << c.sub << " " << c.value;
  }
  // The preload takes the selection, not the value, and is not counted as
  // playing until the start.
  FromPeer(CM_PRELOAD, 3000);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, kRate);
  EXPECT_EQ(IsPlaying, 0);
  // Tracks outside the project and missing files change nothing.
  FromPeer(CM_TRACK_RECORD, 1 << 16 | 40);
  static std::string caption;
  control::SetFrameCaptioner([](const std::string& text) { caption = text; });
  FromPeer(CM_LOAD_FILE, 0, (runtime / "nothing.csn").string());
  EXPECT_EQ(caption, "Receive: CM_LOAD_FILE '" + (runtime / "nothing.csn").string() + "'");
  control::SetFrameCaptioner(nullptr);
  // The play clock pair: samples of the project's rate.
  FromPeer(CM_TIME, 1000);
  FromPeer(CM_TIME, 2000);
  EXPECT_EQ(TheControlState.time, 2 * kRate);
  EXPECT_EQ(TheControlState.previousTime, kRate);

  // A peer that hangs costs one wait, then is skipped until it sends again.
  peers->hang = true;
  const auto t0 = std::chrono::steady_clock::now();
  control::CmSendStart();
  control::CmSendStart();
  const auto waited = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(waited, std::chrono::milliseconds(900));
  EXPECT_LT(waited, std::chrono::milliseconds(1900));
  EXPECT_TRUE(TheControlState.peers[0].skipped);
  peers->hang = false;
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  FromPeer(CM_QUERY_POSITION, 0);
  EXPECT_FALSE(TheControlState.peers[0].skipped);
}

// A peer's preload prepares the buffers; its start plays them as they are,
// from the selection start, without a second preload.
TEST_F(ControlTest, APeersStartPlaysWhatItsPreloadPrepared) {
  ProjektInfo* p = Current(5);
  ASSERT_EQ(Start(1), 1);
  Select(p, kRate, kRate);
  peers->Clear();
  EXPECT_EQ(FromPeer(CM_PRELOAD, 0), 1);
  const NullAudioStats preloaded = GetNullAudioStats();
  EXPECT_GT(preloaded.writes, 0);
  EXPECT_EQ(IsPlaying, 0);
  EXPECT_EQ(FromPeer(CM_START, 0), 1);
  ASSERT_EQ(IsPlaying, 1);
  // Nothing prepared again: no buffer written anew.
  EXPECT_EQ(GetNullAudioStats().writes, preloaded.writes);
  // The first buffer plays one buffer's time after the start, from the
  // selection start.
  const int32_t n = TheSettings.RamBuffer;
  AdvanceSimulatedClockMs(static_cast<int64_t>(n) * 1000 / kRate + 1);
  EXPECT_EQ(GetNullAudioStats().buffersPlayed, 1);
  PumpMessages();
  EXPECT_GE(PlayUnits[0].pu_PlayPos, kRate);
  EXPECT_LT(PlayUnits[0].pu_PlayPos, kRate + 2 * n);

  // A preload while playing ends the playback as a stop does, then
  // preloads afresh: nothing plays on unowned until the next start.
  EXPECT_EQ(FromPeer(CM_PRELOAD, 0), 1);
  EXPECT_EQ(IsPlaying, 0);
  EXPECT_EQ(PlayUnits[0].pu_State, PU_STATE_PRELOADED);
  const int64_t played = GetNullAudioStats().buffersPlayed;
  AdvanceSimulatedClockMs(3 * static_cast<int64_t>(n) * 1000 / kRate);
  EXPECT_EQ(GetNullAudioStats().buffersPlayed, played);
}

// A playback a peer started and that ran to its end is not reported as
// stopped to the peers; the next stop is.
TEST_F(ControlTest, APeersPlaybackThatRanToItsEndSendsNoStopTheNextStopDoes) {
  ProjektInfo* p = Current(1);
  ASSERT_EQ(Start(1), 1);
  Select(p, 0, 0);
  EXPECT_EQ(FromPeer(CM_PRELOAD, 0), 1);
  EXPECT_EQ(FromPeer(CM_START, 0), 1);
  ASSERT_EQ(IsPlaying, 1);
  peers->Clear();
  for (int i = 0; i < 300 && IsPlaying; ++i) {
    AdvanceSimulatedClockMs(10);
    PumpMessages();
  }
  ASSERT_EQ(IsPlaying, 0) << "the playback did not end";
  auto stops = [&] {
    int n = 0;
    for (const Heard& h : peers->Of(IPC_SYNC)) n += h.wParam == CM_STOP;
    return n;
  };
  EXPECT_EQ(stops(), 0) << "the end of a peer's playback was reported";
  control::CmSendStop();
  EXPECT_EQ(stops(), 1);
}

// While a render into a file runs (here the stream a CD write on the fly
// reads), what a peer or a remote sends to play, stop, locate, load or record
// is refused and the render goes on as if nothing came; a query is answered.
// Once it has ended, the same messages act again.
TEST_F(ControlTest, WhileARenderIntoAFileRunsPlayMessagesAreRefused) {
  ProjektInfo* p = MakeRamp(2, 3 * kRate, MEM_HD);  // what a CD write renders: an HD project
  ASSERT_NE(p, nullptr);
  CurrentProjekt = p;
  ASSERT_EQ(Start(1), 1);
  Select(p, kRate, kRate);
  const int64_t bytes = 3 * int64_t{kRate} * 4;
  std::vector<uint8_t> alone(static_cast<size_t>(bytes)), disturbed(static_cast<size_t>(bytes));
  ASSERT_EQ(StartRenderStream(p), 1);
  ASSERT_EQ(ReadRenderStream(alone.data(), bytes), bytes);
  EndRenderStream();

  ASSERT_EQ(StartRenderStream(p), 1);
  ASSERT_EQ(ReadRenderStream(disturbed.data(), bytes / 3), bytes / 3);
  static std::string caption;
  caption.clear();
  control::SetFrameCaptioner([](const std::string& text) { caption = text; });
  const int64_t writes = GetNullAudioStats().writes;
  const std::string vip = (runtime / "other.vip").string();
  struct Case {
    uint32_t sub;
    int32_t value;
  } cases[] = {{CM_PRELOAD, 0},   {CM_START, 0},        {CM_POSITION, 2000},      {CM_STOP, 0},
               {CM_RECORD_AT, 0}, {CM_WIND_FORWARD, 0}, {CM_TRACK_SOLO, 1 << 16}, {CM_LOAD_FILE, 0}};
  for (const Case& c : cases) EXPECT_EQ(FromPeer(c.sub, c.value, c.sub == CM_LOAD_FILE ? vip : ""), 0) << c.sub;
  // The same from MIDI Machine Control and a MIDI clock start.
  for (uint64_t code : {uint64_t{MIDI_EVENT_PLAY}, uint64_t{0xFA}, uint64_t{MIDI_EVENT_STOP}})
    midisync::OnMidiInData(Message{0, MM_MIM_DATA, code, 0});
  PumpMessages();
  EXPECT_EQ(FromPeer(CM_QUERY_POSITION, 0), 1000);
  EXPECT_EQ(FromPeer(CM_QUERY_STATE, 0), 0);
  EXPECT_EQ(IsPlaying, 0);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, kRate);
  EXPECT_EQ(GetNullAudioStats().writes, writes) << "the device was fed";
  EXPECT_EQ(caption, "") << "a file was loaded";
  control::SetFrameCaptioner(nullptr);
  ASSERT_EQ(ReadRenderStream(disturbed.data() + bytes / 3, bytes - bytes / 3), bytes - bytes / 3);
  EndRenderStream();
  EXPECT_TRUE(disturbed == alone) << "the render changed";

  EXPECT_EQ(FromPeer(CM_START, 0), 1);
  EXPECT_EQ(IsPlaying, 1);
  EXPECT_EQ(FromPeer(CM_STOP, 0), 1);
}

}  // namespace
