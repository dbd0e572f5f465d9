// MIDI clock from a master: the song position and the start arm a preload
// ahead of the master; the clock that reaches the preload starts playback.
#include "tests/engine/sync/sync_fixture.h"

namespace {

constexpr int64_t kMs = 1000000;
constexpr double kClockNs = 60e9 / (24 * 120);

TEST_F(SyncTest, ClockStartPreloadsAheadOfTheMasterAndStartsOnTheLastPreloadClock) {
  ProjektInfo* p = Current(20);
  TheSettings.SyncBPM = 120;
  TheSettings.SyncSMPTEOffset = 1000;
  ASSERT_TRUE(Confirm(p, {kSyncCheckClockIn, kSyncCheckChase}));
  ASSERT_TRUE(TheSettings.SyncFlags & SYNC_CLOCK_IN);

  // Pointer 64 (sixteenths: 8000 ms), continue, then the master's clocks.
  const int64_t t0 = Now() + 10 * kMs;
  NullMidiInject(0, t0, {0xF2, 64, 0});
  NullMidiInject(0, t0 + kMs, {0xFB});
  const int64_t firstClock = t0 + 2 * kMs;
  for (int k = 0; k <= 150; ++k) NullMidiInject(0, firstClock + static_cast<int64_t>(k * kClockNs), {0xF8});
  AdvanceSimulatedClockMs(12);
  EXPECT_EQ(TheSyncState.preloadTime, 3000);
  EXPECT_EQ(TheSyncState.preloadClocks, 144);
  EXPECT_EQ(TheSyncState.songPosition, 11000);
  // 11000 ms less the offset, in samples.
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 10000 * kRate / 1000);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, p->pi_RangeInfo.ri_Left);
  EXPECT_EQ(Status(0), "MC-Start 11000 ms  ");
  EXPECT_TRUE(TheSettings.SyncFlags & SYNC_CLOCK_ARMED);
  EXPECT_EQ(IsPlaying, 1);

  // Clock 144 (the 145th) is where the master's start lies.
  const int64_t start = firstClock + static_cast<int64_t>(144 * kClockNs);
  const int64_t bufferNs = int64_t{22050} * 1000000000 / kRate;
  AdvanceSimulatedClock(start + bufferNs - kMs - Now());
  EXPECT_EQ(GetNullAudioStats().buffersPlayed, 0) << "playback began before the master's start";
  EXPECT_TRUE(TheSettings.SyncFlags & SYNC_CLOCK_RUNNING);
  EXPECT_FALSE(TheSettings.SyncFlags & SYNC_CLOCK_ARMED);
  EXPECT_EQ(Status(0), "MIDI-Clock Start");
  AdvanceSimulatedClock(2 * kMs);
  EXPECT_EQ(GetNullAudioStats().buffersPlayed, 1) << "playback did not begin within 1 ms of the master's start";

  // Stop: playback ends, the run bits clear, the chase lock's speed returns.
  PlaySpeed = 1.5;
  NullMidiInject(0, Now() + kMs, {0xFC});
  AdvanceSimulatedClockMs(2);
  EXPECT_EQ(IsPlaying, 0);
  EXPECT_FALSE(TheSettings.SyncFlags & (SYNC_CLOCK_RUNNING | SYNC_CLOCK_ARMED));
  EXPECT_EQ(PlaySpeed, 1.0);
}

// The master reaches its start while the preload still runs: its clocks
// reach the ui thread late, and playback is not started behind the master.
TEST_F(SyncTest, AMasterStartingBeforeThePreloadEndsIsToldAndTheNextStartArmsAgain) {
  ProjektInfo* p = Current(20);
  TheSettings.SyncBPM = 120;
  ASSERT_TRUE(Confirm(p, {kSyncCheckClockIn}));
  AdvanceSimulatedClockMs(1000);
  NullMidiInject(0, Now() + kMs, {0xFA});
  AdvanceSimulatedClockMs(2);
  ASSERT_TRUE(TheSettings.SyncFlags & SYNC_CLOCK_ARMED);
  ASSERT_EQ(TheSyncState.preloadClocks, 144);
  // Clocks 0..144, the last of them 100 ms before it is handled.
  const int64_t last = Now() - 100 * kMs;
  for (int k = 0; k <= 144; ++k)
    NullMidiInject(0, last - static_cast<int64_t>((144 - k) * kClockNs), {0xF8});
  AdvanceSimulatedClockMs(1);
  EXPECT_EQ(Status(0), "Not enough Preload-time!");
  EXPECT_FALSE(TheSettings.SyncFlags & (SYNC_CLOCK_ARMED | SYNC_CLOCK_RUNNING));
  AdvanceSimulatedClockMs(600);
  EXPECT_EQ(GetNullAudioStats().buffersPlayed, 0) << "playback started behind the master";
  // Clocks on time after the next start: it begins.
  StopPlay();
  NullMidiInject(0, Now() + kMs, {0xFB});
  const int64_t first = Now() + 2 * kMs;
  for (int k = 0; k <= 144; ++k) NullMidiInject(0, first + static_cast<int64_t>(k * kClockNs), {0xF8});
  AdvanceSimulatedClock(first + static_cast<int64_t>(144 * kClockNs) + kMs - Now());
  EXPECT_EQ(Status(0), "MIDI-Clock Start");
  EXPECT_TRUE(TheSettings.SyncFlags & SYNC_CLOCK_RUNNING);
}

TEST_F(SyncTest, AClockStartPastTheEndArmsNothing) {
  ProjektInfo* p = Current(5);
  TheSettings.SyncBPM = 120;
  ASSERT_TRUE(Confirm(p, {kSyncCheckClockIn}));
  // 3000 ms of preload beyond 8000 ms: past the 5 s project.
  midisync::OnMidiInData(Message{0, MM_MIM_DATA, 0xF2, 64 << 8});
  midisync::OnMidiInData(Message{0, MM_MIM_DATA, 0xFB, 0});
  EXPECT_FALSE(TheSettings.SyncFlags & SYNC_CLOCK_ARMED);
  EXPECT_EQ(IsPlaying, 0);
  // A time scale that puts the locate past 2^31 - 1 samples: past any end.
  TheSettings.SyncFX = 1e15;
  midisync::OnMidiInData(Message{0, MM_MIM_DATA, 0xF2, 0});
  midisync::OnMidiInData(Message{0, MM_MIM_DATA, 0xFB, 0});
  EXPECT_FALSE(TheSettings.SyncFlags & SYNC_CLOCK_ARMED);
  EXPECT_EQ(IsPlaying, 0);
  TheSettings.SyncFX = 1.0;
  // A tempo of 0 counts as 120 (no division by zero).
  TheSettings.SyncBPM = 0;
  midisync::OnMidiInData(Message{0, MM_MIM_DATA, 0xF2, 4 << 8});
  EXPECT_EQ(TheSyncState.songPosition, 500);
}

TEST_F(SyncTest, ShuttleSpeedsAndRemoteCodes) {
  ProjektInfo* p = Current(5);
  (void)p;
  struct Case {
    uint64_t code;
    int64_t value;
    double speed;
  } cases[] = {{30, 4, 2.0}, {30, 9, 1.0}, {30, 19, 0.5}, {30, 0, 2.0},  {30, 12, 1.0},
               {31, 4, -2.0}, {31, 9, -1.0}, {31, 19, -0.5}, {31, 13, -1.0}, {31, 14, -0.6666666666666666}};
  for (const auto& c : cases) {
    PlaySpeed = 9;
    JogSpeedActive = 0;
    midisync::OnMidiInData(Message{0, MM_MIM_DATA, c.code, c.value});
    EXPECT_DOUBLE_EQ(PlaySpeed, c.speed) << c.code << " " << c.value;
    EXPECT_EQ(JogSpeedActive, 1);
  }
  // 1000 and beyond is no shuttle at all.
  PlaySpeed = 1.0;
  midisync::OnMidiInData(Message{0, MM_MIM_DATA, 30, 999});
  EXPECT_EQ(PlaySpeed, 1.0);
  EXPECT_EQ(Status(2), "Speed: -0.666667   ");
  midisync::OnMidiInData(Message{0, MM_MIM_DATA, 2, 123});
  EXPECT_EQ(Status(2), "SMPTE: 123   ");
  midisync::OnMidiInData(Message{0, MM_MIM_DATA, 1, std::bit_cast<int64_t>(0.25)});
  EXPECT_EQ(Status(1), "BS: 0.25   ");
  // Wind codes reach the transport's remote wind: 18 starts forwards, 19 ends it.
  midisync::OnMidiInData(Message{0, MM_MIM_DATA, 18, 0});
  EXPECT_EQ(WindDirection, 18);
  midisync::OnMidiInData(Message{0, MM_MIM_DATA, 19, 0});
  EXPECT_EQ(WindDirection, -1);
}

TEST_F(SyncTest, TheMastersSpeedGoesToPlaySpeedOrToTheCardWhichRefuses) {
  ProjektInfo* p = Current(5);
  struct Case {
    bool hardware;
    double s;
    double playSpeed;
    const char* status;
  } cases[] = {
      {false, 1.01, 1.01, "Cent: 16 Max: 16 "},
      {false, 0.99, 0.99, "Cent: -16 Max: 16 "},  // 1.01 stays the largest (not farther)
      {false, 0.98, 0.98, "Cent: -33 Max: -33 "},
      // No Linux backend takes a pitch: the speed follows in software.
      {true, 1.02, 1.02, "Cent: 33 Max: -33 "},
  };
  Select(p, 0, 0);
  ASSERT_TRUE(PreparePlay(p));
  for (const auto& c : cases) {
    if (c.hardware)
      TheSettings.SyncFlags |= SYNC_HARDWARE_PITCH;
    else
      TheSettings.SyncFlags &= ~SYNC_HARDWARE_PITCH;
    midisync::OnMidiInData(Message{0, MM_MIM_DATA, MIDI_EVENT_SPEED, std::bit_cast<int64_t>(c.s)});
    EXPECT_DOUBLE_EQ(PlaySpeed, c.playSpeed);
    EXPECT_EQ(Status(2), c.status);
  }
}

}  // namespace
