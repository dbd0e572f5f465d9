// Clock and time code sent when playback starts here.
#include "tests/engine/sync/sync_fixture.h"

namespace {

constexpr int64_t kMs = 1000000;

struct Sent {
  int64_t at;
  std::vector<uint8_t> bytes;
};

// Keeps the order in which the backend logged the sends and takes each one's due time, so a test
// can compare it with Now() in nanoseconds.
std::vector<Sent> SentOn(int port) {
  std::vector<Sent> out;
  for (const auto& s : NullMidiSends())
    if (s.port == port) out.push_back({s.dueNs, s.bytes});
  return out;
}

// A song position pointer counts sixteenths, 125 ms each at 120 BPM. So 1300 ms falls in sixteenth
// 10, and playback moves back to 1250 ms to match it. Pointer 0 is followed by a start (0xFA), a
// later one by a continue (0xFB).
TEST_F(SyncTest, ClockOutputAnnouncesTheSixteenthPlaybackStartsOnAndClocksFromTheAudioStart) {
  struct Case {
    int32_t fromMs;
    std::vector<uint8_t> pointer;
    uint8_t startByte;
    int32_t playsFromMs;
  } cases[] = {{1300, {0xF2, 10, 0}, 0xFB, 1250}, {0, {0xF2, 0, 0}, 0xFA, 0}, {2000, {0xF2, 16, 0}, 0xFB, 2000}};
  for (const auto& c : cases) {
    ProjektInfo* p = Current(5);
    TheSettings.SyncOutBPM = 120;
    ASSERT_TRUE(Confirm(p, {kSyncCheckClockOut}));
    // Drops what earlier cases and the dialog sent, so that index 0 below is this playback's
    // pointer.
    ClearNullMidiSends();
    Select(p, c.fromMs * kRate / 1000, c.fromMs * kRate / 1000);
    ASSERT_TRUE(PreparePlay(p));
    EXPECT_EQ(p->pi_RangeInfo.ri_Left, c.playsFromMs * kRate / 1000);
    const int64_t start = Now();
    ASSERT_TRUE(StartPlay(p));
    AdvanceSimulatedClockMs(500);
    StopPlay();
    const auto sent = SentOn(MIDI_PORT_CLOCK);
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[0].bytes, c.pointer);
    EXPECT_EQ(sent[1].bytes, std::vector<uint8_t>{c.startByte});
    size_t clocks = 0;
    // Stops short of the last message, which is the stop byte checked below.
    for (size_t i = 2; i + 1 < sent.size(); ++i, ++clocks) {
      ASSERT_EQ(sent[i].bytes, std::vector<uint8_t>{0xF8});
      EXPECT_NEAR(static_cast<double>(sent[i].at - start), clocks * 1e9 / 48, 1.0);
    }
    // 120 BPM at 24 clocks a beat gives 48 a second: 24 intervals in 500 ms, with a clock at both
    // ends.
    EXPECT_EQ(clocks, 25u);  // 0 .. 500 ms
    EXPECT_EQ(sent.back().bytes, std::vector<uint8_t>{0xFC});
    ClosePlayUnits();
    DeleteProjekt(p);
  }
}

TEST_F(SyncTest, TimeCodeOutputStartsOnTheWholeSecondWithTheOffset) {
  ProjektInfo* p = Current(20);
  TheSettings.SyncSMPTEOffset = 3600000;
  ASSERT_TRUE(Confirm(p, {kSyncCheckMtcOut}));
  EXPECT_EQ(p->pi_Unit, UNIT_SMPTE);
  Select(p, 12700 * kRate / 1000, 12700 * kRate / 1000);
  ASSERT_TRUE(PreparePlay(p));
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 12 * kRate);
  const int64_t start = Now();
  ASSERT_TRUE(StartPlay(p));
  AdvanceSimulatedClockMs(100);
  const auto sent = SentOn(MIDI_PORT_MTC);
  ASSERT_GE(sent.size(), 10u);
  // The label of 3612000 ms, at the audio's first frame; then quarter frames.
  EXPECT_EQ(sent[0].bytes, FullFrameMessage({1, 0, 12, 0}, MtcRate::k25));
  EXPECT_EQ(sent[0].at, start);
  EXPECT_EQ(sent[1].at, start);
  // Four quarter frames to a frame at 25 frames a second put them 10 ms apart.
  EXPECT_EQ(sent[2].at - start, 10 * kMs);
  StopPlay();
  // Counts the sends of all ports, after the stop itself has sent whatever it sends.
  const size_t n = NullMidiSends().size();
  AdvanceSimulatedClockMs(100);
  EXPECT_EQ(NullMidiSends().size(), n) << "time code went on after the stop";
}

}  // namespace
