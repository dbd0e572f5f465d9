// Time code from a master: frames arm a preload two seconds and the play
// buffers ahead; the start code's frame starts playback; wrong rates,
// jumps and silence stop it.
#include <algorithm>

#include "shell/services/time_display.h"
#include "tests/engine/sync/sync_fixture.h"
#include "view/services/time_display.h"

namespace {

constexpr int64_t kMs = 1000000;

int32_t Code(int h, int m, int s, int f) { return PackTimeCode({h, m, s, f}); }

TEST_F(SyncTest, TimeCodeArmsAheadStartsAtTheStartCodeAndStopsWithTheMaster) {
  ProjektInfo* p = Current(20);
  TheSettings.SyncSMPTEType = 4;
  TheSettings.SyncPreRollFrames = 0;
  TheSettings.SyncSMPTEOffset = 3600000;
  ASSERT_TRUE(Confirm(p, {kSyncCheckSmpteIn}));
  EXPECT_EQ(p->pi_Unit, UNIT_SMPTE);
  EXPECT_EQ(SmpteFrameRate, 25);

  // The master runs from 01:00:02:00 at 25 fps, looped in through the
  // null MIDI's output (quarter frames at their times).
  ASSERT_EQ(DLLMidiOutOpen(0, MIDI_PORT_MTC), 0);
  DLLSetSyncParameters(SYNC_MODE_MTC_OUT, kRate, 120, 2, 3602000, 0);
  const int64_t masterStart = Now() + 5 * kMs;
  MidiSyncOutputStart(masterStart);
  AdvanceSimulatedClockMs(10);
  // The full frame arms at once (pre-roll 0): 2 s of buffers + 2 s ahead.
  EXPECT_EQ(TheSyncState.preloadTime, 4000);
  EXPECT_EQ(TheSyncState.startCode, Code(1, 0, 6, 0));
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 6 * kRate);
  EXPECT_TRUE(TheSettings.SyncFlags & SYNC_SMPTE_ARMED);
  EXPECT_EQ(IsPlaying, 1);
  // Playback waits for 01:00:06:00, four seconds on.
  const int64_t start = masterStart + 4000 * kMs;
  AdvanceSimulatedClock(start - kMs - Now());
  EXPECT_FALSE(TheSettings.SyncFlags & SYNC_SMPTE_RUNNING);
  EXPECT_EQ(GetNullAudioStats().buffersPlayed, 0);
  const int64_t bufferNs = int64_t{22050} * 1000000000 / kRate;
  AdvanceSimulatedClock(bufferNs);
  EXPECT_TRUE(TheSettings.SyncFlags & SYNC_SMPTE_RUNNING);
  EXPECT_EQ(Status(0), "SMPTE started");
  AdvanceSimulatedClock(2 * kMs);
  EXPECT_EQ(GetNullAudioStats().buffersPlayed, 1);
  EXPECT_TRUE(EverShown(1, "SMPTE 01:00:06:00 "));

  // The master stops: four silent frames later playback stops.
  MidiSyncOutputStop();
  AdvanceSimulatedClockMs(200);
  EXPECT_EQ(IsPlaying, 0);
  EXPECT_EQ(Status(0), "SMPTE stopped");
  EXPECT_FALSE(TheSettings.SyncFlags & (SYNC_SMPTE_RUNNING | SYNC_SMPTE_ARMED));
  EXPECT_EQ(TheSyncState.startCode, 0);
}

TEST_F(SyncTest, TimeCodeFramesOfTheWrongRateJumpsPreRollAndLateMasters) {
  ProjektInfo* p = Current(20);
  TheSettings.SyncSMPTEType = 5;  // 24 fps
  TheSettings.SyncPreRollFrames = 3;
  ASSERT_TRUE(Confirm(p, {kSyncCheckSmpteIn}));
  TheSettings.SyncSMPTEType = 5;
  TheSettings.SyncPreRollFrames = 3;
  // 25 fps frames while the setting is 24: every one refused.
  for (int f = 0; f < 3; ++f) {
    ui->shown.clear();
    midisync::OnSmpteFrame(4, Code(0, 0, 1, f));
    EXPECT_EQ(Status(0), "Wrong SMPTE-Format!");
  }
  EXPECT_EQ(TheSyncState.frameCounter, 0);
  // The first frame after the start lies above the preload (0 before any
  // dialog's arming): "SMPTE jumped", then the pre-roll counts.
  TheSyncState.preloadTime = 0;
  midisync::OnSmpteFrame(5, Code(1, 0, 0, 0));
  EXPECT_EQ(Status(0), "SMPTE jumped");
  EXPECT_EQ(TheSyncState.frameCounter, 1);
  EXPECT_EQ(TheSyncState.startCode, 0);
  midisync::OnSmpteFrame(5, Code(1, 0, 0, 1));
  EXPECT_EQ(TheSyncState.startCode, 0) << "armed within the pre-roll";
  midisync::OnSmpteFrame(5, Code(0, 0, 1, 2));  // back in time: a jump
  EXPECT_EQ(Status(0), "SMPTE jumped");
  for (int f = 3; f < 6; ++f) midisync::OnSmpteFrame(5, Code(0, 0, 1, f));
  // Third frame after the jump: armed at 1 s + 2 s + 2 s of buffers.
  EXPECT_EQ(TheSyncState.startCode, Code(0, 0, 5, 0));
  EXPECT_TRUE(TheSettings.SyncFlags & SYNC_SMPTE_ARMED);
  EXPECT_EQ(IsPlaying, 1);
  // A master already past the start: the arming is given up, and taken up
  // again by the next frames.
  midisync::OnSmpteFrame(5, Code(0, 0, 5, 3));
  EXPECT_EQ(Status(0), "Not enough Preload Time!");
  EXPECT_FALSE(TheSettings.SyncFlags & SYNC_SMPTE_ARMED);
  EXPECT_EQ(TheSyncState.startCode, 0);
}

// Stopped here while the master runs on, the transport follows again when
// Play is pressed: a press within 200 ms of a frame plays nothing itself but
// clears the start code, and the next frame arms the chase afresh.
TEST_F(SyncTest, PlayUnderRunningTimeCodeChasesTheMasterAgain) {
  InstallControl();  // the 200 ms rule lives with the control messages
  ProjektInfo* p = Current(20);
  TheSettings.SyncSMPTEType = 4;
  TheSettings.SyncPreRollFrames = 0;
  TheSettings.SyncSMPTEOffset = 0;
  ASSERT_TRUE(Confirm(p, {kSyncCheckSmpteIn}));
  TheSettings.SyncPreRollFrames = 0;
  midisync::OnSmpteFrame(4, Code(0, 0, 1, 0));
  ASSERT_EQ(TheSyncState.startCode, Code(0, 0, 5, 0));
  AdvanceSimulatedClockMs(40);
  midisync::OnSmpteFrame(4, Code(0, 0, 5, 0));
  ASSERT_TRUE(TheSettings.SyncFlags & SYNC_SMPTE_RUNNING);
  ASSERT_EQ(IsPlaying, 1);
  // Stopped here; the master's frames alone do not start it again.
  TogglePlay(p, 0);
  EXPECT_EQ(IsPlaying, 0);
  AdvanceSimulatedClockMs(40);
  midisync::OnSmpteFrame(4, Code(0, 0, 5, 1));
  EXPECT_EQ(IsPlaying, 0);
  // Play 40 ms after a frame: nothing plays from here, the chase re-arms.
  AdvanceSimulatedClockMs(40);
  TogglePlay(p, 0);
  EXPECT_EQ(IsPlaying, 0);
  EXPECT_EQ(TheSyncState.startCode, 0);
  midisync::OnSmpteFrame(4, Code(0, 0, 5, 2));
  EXPECT_EQ(TheSyncState.startCode, Code(0, 0, 9, 0));
  EXPECT_TRUE(TheSettings.SyncFlags & SYNC_SMPTE_ARMED);
  EXPECT_EQ(IsPlaying, 1);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 9 * kRate);
}

TEST_F(SyncTest, TimeCodeBeforeTheOffsetLocatesAtZeroAndPastTheEndArmsNothing) {
  ProjektInfo* p = Current(5);
  TheSettings.SyncSMPTEType = 4;
  TheSettings.SyncSMPTEOffset = 3600000;
  ASSERT_TRUE(Confirm(p, {kSyncCheckSmpteIn}));
  // 00:59:50 + 4 s lies before the offset: locate 0, start at the offset.
  midisync::OnSmpteFrame(4, Code(0, 59, 50, 0));
  midisync::OnSmpteFrame(4, Code(0, 59, 50, 1));
  EXPECT_EQ(TheSyncState.startCode, Code(1, 0, 0, 0));
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 0);
  midisync::OnSmpteStopped();
  EXPECT_EQ(IsPlaying, 0);
  // 01:00:10 + 4 s lies past the 5 s project.
  TheSyncState.preloadTime = 4000;
  midisync::OnSmpteFrame(4, Code(1, 0, 10, 0));
  EXPECT_EQ(TheSyncState.startCode, 0);
  EXPECT_FALSE(TheSettings.SyncFlags & SYNC_SMPTE_ARMED);
  EXPECT_EQ(IsPlaying, 0);
}

}  // namespace

namespace {

// A Time Display that is open or closed as the test says and notes what it
// was given.
struct FakeTimeDisplay final : ShellTimeDisplay, ViewTimeDisplay {
  bool open = false;
  std::vector<int32_t> shown;
  void OpenTimeDisplay() override { open = true; }
  void ChooseTimeDisplayFont() override {}
  int StoreTimeDisplayPos(int) override { return open ? 1 : 0; }
  void UpdateTimeDisplay(ProjektInfo*, int32_t position) override { shown.push_back(position); }
  void RefreshTimeDisplay() override {}
};

TEST_F(SyncTest, AFrameShowsInTheOpenTimeDisplayElseInStatusPaneOne) {
  Current(20);
  TheSettings.SyncSMPTEType = 4;
  FakeTimeDisplay display;
  Service<ShellTimeDisplay>::Install(&display);
  Service<ViewTimeDisplay>::Install(&display);
  // (The locate of the arming shows its own position.)
  const int32_t frame = 2 * kRate + kRate / 5;
  midisync::OnSmpteFrame(4, Code(0, 0, 2, 5));
  EXPECT_EQ(std::count(display.shown.begin(), display.shown.end(), frame), 0);
  EXPECT_EQ(Status(1), "SMPTE 00:00:02:05 ");
  display.open = true;
  midisync::OnSmpteFrame(4, Code(0, 0, 3, 0));
  ASSERT_FALSE(display.shown.empty());
  EXPECT_EQ(display.shown.back(), 3 * kRate);
  EXPECT_EQ(Status(1), "SMPTE 00:00:02:05 ") << "pane 1 kept what it had";
}

}  // namespace

namespace {

// A master whose time code runs 1 % fast, followed for a minute by the
// chase lock at velocity 100: the speed settles on the master's within 10 s
// and what is heard stays within two frames of the master's time.
TEST_F(SyncTest, ChaseLockFollowsAMasterRunningOnePercentFastForAMinute) {
  ProjektInfo* p = MakeRamp(1, 80 * kRate);
  CurrentProjekt = p;
  TheSettings.SyncSMPTEType = 4;
  TheSettings.SyncPreRollFrames = 0;
  TheSettings.SyncSMPTEOffset = 0;
  ASSERT_TRUE(Confirm(p, {kSyncCheckSmpteIn, kSyncCheckChase}, "100"));
  SetNullMidiLoopback(false);

  constexpr double kSpeed = 1.01;
  const double quarterNs = 1e9 / (4 * 25) / kSpeed;
  const TimeCode origin{0, 0, 5, 0};
  const int64_t from = Now() + 1000000;
  const double seconds = 75;
  for (int64_t k = 0; k * quarterNs < seconds * 1e9; ++k) {
    const TimeCode cycle = AdvanceTimeCode(origin, MtcRate::k25, 2 * (k / 8));
    NullMidiInject(TheSettings.SyncSMPTEIn, from + static_cast<int64_t>(k * quarterNs),
                   {0xF1, QuarterFramePiece(cycle, MtcRate::k25, static_cast<int>(k % 8))});
  }
  // The master's time at a clock time: its origin plus the time run since,
  // 1 % fast.
  auto masterMs = [&](int64_t ns) { return 5000.0 + (ns - from) / 1e6 * kSpeed; };

  // Armed at the first frames, playing from the start code on.
  AdvanceSimulatedClockMs(6000);
  ASSERT_TRUE(TheSettings.SyncFlags & SYNC_SMPTE_RUNNING) << Status(0);
  const int64_t playing = Now();
  double worst = 0;
  for (int second = 1; second <= 60; ++second) {
    AdvanceSimulatedClock(playing + int64_t{second} * 1000000000 - Now());
    ASSERT_EQ(IsPlaying, 1) << second;
    const double heardMs = EngineGetPlayPosition(p) * 1000.0 / kRate;
    worst = std::max(worst, std::abs(heardMs - masterMs(Now())));
    if (second == 10) EXPECT_NEAR(PlaySpeed, kSpeed, 0.001);
  }
  EXPECT_LE(worst, 80.0) << "ms: two frames at 25 fps";
  EXPECT_NEAR(PlaySpeed, kSpeed, 0.001);
}

}  // namespace
