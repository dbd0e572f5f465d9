/*
 * Runs the MIDI layer against the null backend: output is read back from its list of sends, and
 * input is injected or looped back and arrives as window messages. The fixture's window callback
 * stores what it receives in got, with the clock time of delivery. Tests open ports, set the sync
 * parameters, start the output and then advance the simulated clock, which brings the timed sends
 * and messages about. One shared round trip also runs on ALSA, where real waiting and a message
 * pump replace the simulated clock.
 */
#include "platform/midi/midi.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/midi/null_midi.h"
#include "platform/midi/timecode.h"

namespace {

// Nanoseconds in a millisecond: stamps and due times count in the former, clock advances in the
// latter.
constexpr int64_t kMs = 1000000;

class MidiTest : public ::testing::Test {
 public:
  void SetUp() override {
    ResetMessageQueue();
    ShutdownMidi();
    SetMidiBackendSetting("null");
    UseSimulatedClock(true);
    AdvanceSimulatedClockMs(1000);
    // The callback holds this, so it must not run once the fixture is gone. The time is read at
    // delivery, which may be later than the stamp a message carries.
    window = RegisterMsgWindow([this](const Message& m) { got.push_back({m, MsgClockNowNs()}); });
  }
  void TearDown() override {
    ShutdownMidi();
    SetMidiBackendSetting("");
    ResetMessageQueue();
  }
  std::vector<Message> Of(uint32_t msg) const {
    std::vector<Message> out;
    for (const auto& g : got)
      if (g.m.msg == msg) out.push_back(g.m);
    return out;
  }
  struct Got {
    Message m;
    int64_t at;
  };
  MsgWindow window = 0;
  std::vector<Got> got;
};

TEST_F(MidiTest, NullDevicesListOpenAndSayWhyTheyFail) {
  ASSERT_EQ(midiInGetNumDevs(), 2);
  ASSERT_EQ(midiOutGetNumDevs(), 2);
  EXPECT_EQ(MidiInDeviceName(0), "Null MIDI In 1");
  EXPECT_EQ(MidiOutDeviceName(1), "Null MIDI Out 2");
  EXPECT_EQ(MidiOutDeviceName(7), "");
  // Arms a failure that the next open uses up, so the later error for input 5 comes from its
  // index, which is past the two devices and has no name to quote.
  NullMidiFailNextOpen("port busy");
  EXPECT_NE(DLLMidiOutOpen(0, MIDI_PORT_CLOCK), 0);
  EXPECT_EQ(MidiLastError(), "Null MIDI Out 1: port busy");
  EXPECT_NE(DLLMidiInOpen(5, window), 0);
  EXPECT_EQ(MidiLastError(), "MIDI input 5: no such device");
  // Nothing goes out of a port that is not open.
  EXPECT_NE(DLLMidiOutSend(0xFA, MIDI_PORT_CLOCK), 0);
  EXPECT_TRUE(NullMidiSends().empty());
}

// A plain encoder: the label of cycle c is the start's label counted on
// 2c frames one at a time; piece p carries the nibble of the usual layout.
uint8_t PlainPiece(TimeCode start, MtcRate rate, int64_t k) {
  TimeCode t = start;
  const int fps = MtcNominalFps(rate);
  // k / 8 counts the cycles before piece k, and a cycle spans two frames: k = 17 is piece 1 of
  // cycle 2, so the label moves on by four frames.
  for (int64_t i = 0; i < 2 * (k / 8); ++i) {
    if (++t.frames == fps) {
      t.frames = 0;
      if (++t.seconds == 60) {
        t.seconds = 0;
        if (++t.minutes == 60) t.minutes = 0, ++t.hours;
      }
    }
    // Drop frame skips labels 00 and 01 in minutes not divisible by ten: 01:00:59:29 is followed
    // by 01:01:00:02.
    if (rate == MtcRate::k30Drop && t.seconds == 0 && t.frames == 0 && t.minutes % 10) t.frames = 2;
  }
  // Low nibble before high nibble: 12 seconds give 12 and 0, sent as 0x2C and 0x30. The last piece
  // shares its nibble between the high hour bit and the rate.
  const int values[8] = {t.frames & 15,  t.frames >> 4, t.seconds & 15, t.seconds >> 4,
                         t.minutes & 15, t.minutes >> 4, t.hours & 15, (t.hours >> 4) | static_cast<int>(rate) << 1};
  const int p = static_cast<int>(k % 8);
  return static_cast<uint8_t>(p << 4 | values[p]);
}

TEST_F(MidiTest, TimeCodeOutAtEachRateAcrossAMinute) {
  struct Case {
    int rateCode;
    MtcRate rate;
  } cases[] = {{0, MtcRate::k24}, {2, MtcRate::k25}, {4, MtcRate::k30Drop}, {6, MtcRate::k30}};
  for (const auto& c : cases) {
    ShutdownMidi();
    SetMidiBackendSetting("null");
    ASSERT_EQ(DLLMidiOutOpen(1, MIDI_PORT_MTC), 0);
    // One hour and 12 s: the minute turns 48 s later.
    DLLSetSyncParameters(SYNC_MODE_MTC_OUT, 48000, 120, c.rateCode, 3612000, 0);
    // The start lies 5 ms ahead, so the first due time has to come from this argument and not from
    // the moment of the call.
    const int64_t start = MsgClockNowNs() + 5 * kMs;
    MidiSyncOutputStart(start);
    AdvanceSimulatedClockMs(61000);
    MidiSyncOutputStop();
    const auto& sends = NullMidiSends();
    // The bound suits the slowest rate: 60.995 s at 24 fps hold quarter frames 0 to 5855, and the
    // full frame makes 5857 sends, just over 5856.
    ASSERT_GT(sends.size(), 61u * 4 * 24);
    EXPECT_EQ(sends[0].bytes, FullFrameMessage({1, 0, 12, 0}, c.rate));
    EXPECT_EQ(sends[0].dueNs, start);
    // Spacing follows the real rate, whereas PlainPiece counts labels by the nominal one; at 30
    // drop the two differ.
    const double quarterNs = 1e9 / (4 * MtcRealFps(c.rate));
    for (size_t i = 1; i < sends.size(); ++i) {
      const int64_t k = static_cast<int64_t>(i) - 1;
      ASSERT_EQ(sends[i].bytes.size(), 2u);
      ASSERT_EQ(sends[i].bytes[0], 0xF1);
      ASSERT_EQ(sends[i].bytes[1], PlainPiece({1, 0, 12, 0}, c.rate, k)) << "rate " << c.rateCode << " k " << k;
      // Due times must be worked out from k. At 24 fps a step is 10416666.67 ns, and adding up a
      // rounded step would miss by more than 1 ns after four pieces.
      ASSERT_NEAR(static_cast<double>(sends[i].dueNs - start), static_cast<double>(k) * quarterNs, 1.0);
      EXPECT_EQ(sends[i].device, 1);
    }
    // Nothing after the stop.
    const size_t n = sends.size();
    AdvanceSimulatedClockMs(100);
    EXPECT_EQ(NullMidiSends().size(), n);
  }
}

TEST_F(MidiTest, ClockOutTicksEvery24thOfABeatFromTheStartAndStopsWithTheStopByte) {
  ASSERT_EQ(DLLMidiOutOpen(0, MIDI_PORT_CLOCK), 0);
  DLLSetSyncParameters(SYNC_MODE_CLOCK_OUT, 44100, 120, 0, 0, 0);
  // The status sits in the low byte and the data bytes above it, so this goes out as F2 0A 00.
  ASSERT_EQ(DLLMidiOutSend(0xF2 | 10 << 8, MIDI_PORT_CLOCK), 0);
  ASSERT_EQ(DLLMidiOutSend(0xFB, MIDI_PORT_CLOCK), 0);
  const int64_t start = MsgClockNowNs();
  MidiSyncOutputStart(start);
  AdvanceSimulatedClockMs(1000);
  // The stop byte alone has to end the ticks, as MidiSyncOutputStop is not called; 500 ms more
  // would otherwise add 24 of them.
  DLLMidiOutSend(0xFC, MIDI_PORT_CLOCK);
  AdvanceSimulatedClockMs(500);
  const auto& s = NullMidiSends();
  EXPECT_EQ(s[0].bytes, (std::vector<uint8_t>{0xF2, 10, 0}));
  EXPECT_EQ(s[1].bytes, (std::vector<uint8_t>{0xFB}));
  ASSERT_EQ(s.size(), 2u + 49 + 1);  // 0 .. 1000 ms inclusive, then the stop
  // 120 beats a minute at 24 ticks a beat are 48 a second, and tick 48 falls right on 1000 ms,
  // hence 49 with tick 0.
  for (int k = 0; k < 49; ++k) {
    EXPECT_EQ(s[2 + k].bytes, (std::vector<uint8_t>{0xF8}));
    EXPECT_NEAR(static_cast<double>(s[2 + k].dueNs - start), k * 1e9 / 48, 1.0);
  }
  EXPECT_EQ(s.back().bytes, (std::vector<uint8_t>{0xFC}));
}

TEST_F(MidiTest, LoopedBackTimeCodeIsReportedFrameByFrameThenStopped) {
  ASSERT_EQ(DLLMidiOutOpen(0, MIDI_PORT_MTC), 0);
  ASSERT_EQ(DLLMidiInOpen(0, window), 0);
  DLLMidiInStart();
  DLLSetSyncParameters(SYNC_MODE_MTC_OUT, 48000, 120, 0, 3612000, 0);
  const int64_t start = MsgClockNowNs();
  MidiSyncOutputStart(start);
  AdvanceSimulatedClockMs(2000);
  MidiSyncOutputStop();
  // Stopping the output sends no notice; the input needs this silence to report that time code has
  // stopped.
  AdvanceSimulatedClockMs(1000);
  std::vector<Got> frames;
  for (const auto& g : got)
    if (g.m.msg == WM_SMPTE_FRAME) frames.push_back(g);
  // A whole cycle of eight pieces, frames 0 and 1, must be in before a frame can be named from
  // them. The reports are therefore 0 from the full frame, then 2, 3 and so on up to about 48.
  ASSERT_GE(frames.size(), 47u);
  // The full frame first, at the start; then one a frame, stamped at it.
  EXPECT_EQ(frames[0].m.lParam, PackTimeCode({1, 0, 12, 0}));
  EXPECT_EQ(frames[0].at, start);
  for (size_t i = 1; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].m.wParam, 5u);
    const int n = static_cast<int>(i) + 1;  // reports begin with the third frame
    EXPECT_EQ(frames[i].m.lParam, PackTimeCode(AdvanceTimeCode({1, 0, 12, 0}, MtcRate::k24, n)));
    EXPECT_NEAR(static_cast<double>(frames[i].at - start), n * 1e9 / 24, 1.0);
  }
  const auto stopped = Of(WM_SMPTE_STOPPED);
  ASSERT_EQ(stopped.size(), 1u);
}

TEST_F(MidiTest, ClockCodesPassOnAndMachineControlBecomesRemoteCodes) {
  ASSERT_EQ(DLLMidiInOpen(1, window), 0);
  const int64_t t = MsgClockNowNs();
  // Due after 1 ms while the clock moves 2, so the byte arrives at a port that is open but not yet
  // started.
  NullMidiInject(1, t + kMs, {0xF8});  // before the start: dropped
  AdvanceSimulatedClockMs(2);
  DLLMidiInStart();
  auto mmc = [](std::vector<uint8_t> tail) {
    std::vector<uint8_t> m{0xF0, 0x7F, 0x7F, 0x06};
    m.insert(m.end(), tail.begin(), tail.end());
    m.push_back(0xF7);
    return m;
  };
  // The order matters: the same command 0x01 is expected as 17, 19 or 20, depending on what came
  // before it. In the 0x47 rows, 0x40 in the first speed byte means backwards, and in the second
  // it is 64/128, or 0.5.
  const std::vector<std::vector<uint8_t>> in = {
      {0xFA}, {0xF8}, {0xFB}, {0xFC}, {0xF2, 0x40, 0x01}, mmc({0x05}), mmc({0x01}), mmc({0x04}), mmc({0x01}),
      mmc({0x01}), mmc({0x02}), mmc({0x06}),
      mmc({0x47, 0x03, 0x02, 0x00, 0x00}),  // forwards 2.0
      mmc({0x47, 0x03, 0x41, 0x00, 0x00}),  // backwards 1.0
      mmc({0x47, 0x03, 0x00, 0x40, 0x00}),  // forwards 0.5
      mmc({0x47, 0x03, 0x00, 0x00, 0x00}),  // standing
      {0xF2, 0x40, 0xF2}, {0xF1, 0x91},      // a status among the data: dropped
  };
  const int64_t base = MsgClockNowNs();
  for (size_t i = 0; i < in.size(); ++i) NullMidiInject(1, base + kMs * static_cast<int64_t>(1 + i), in[i]);
  AdvanceSimulatedClockMs(100);
  std::vector<std::pair<uint64_t, int64_t>> seen;
  for (const auto& m : Of(MM_MIM_DATA)) seen.emplace_back(m.wParam, m.lParam);
  // A clock carries its stamp.
  const std::vector<std::pair<uint64_t, int64_t>> want = {
      {0xFA, 0}, {0xF8, base + 2 * kMs}, {0xFB, 0}, {0xFC, 0}, {0xF2, 0x40 << 8 | 1 << 16}, {16, 0}, {17, 0}, {18, 0}, {19, 0},
      {20, 0},   {22, 0},   {24, 0},   {30, 4},   {31, 9},   {30, 19},         {30, 1000000}};
  // The speed rows fit 10 / speed - 1: 4 at 2.0, 9 at 1.0 and 19 at 0.5. Standing still has no
  // such quotient and is expected as 1000000.
  EXPECT_EQ(seen, want);
}

// Quarter frames of a master running at `speed` for `seconds`, injected.
void InjectMaster(double speed, double seconds, int64_t from) {
  const double quarterNs = 1e9 / (4 * 25) / speed;
  const TimeCode start{0, 0, 5, 0};
  // Each time is computed from k, so rounding does not build up. At speed 1 pieces are 10 ms
  // apart, at speed 2 they are 5 ms apart.
  for (int64_t k = 0; k * quarterNs < seconds * 1e9; ++k) {
    const TimeCode cycle = AdvanceTimeCode(start, MtcRate::k25, 2 * (k / 8));
    NullMidiInject(0, from + static_cast<int64_t>(k * quarterNs),
                   {0xF1, QuarterFramePiece(cycle, MtcRate::k25, static_cast<int>(k % 8))});
  }
}

TEST_F(MidiTest, TheMastersSpeedSettlesWithTheVelocitysTimeConstantAndIsHeld) {
  // Masters at 3.0 and 0.2 lie outside the reported range of 0.5 to 2.0, so they must end exactly
  // on its limits, with no tolerance beyond 1e-12.
  struct Case {
    double master;
    int velocity;
    double want, within;
  } cases[] = {{1.01, 100, 1.01, 0.001}, {3.0, 100, 2.0, 0.0}, {0.2, 100, 0.5, 0.0}};
  for (const auto& c : cases) {
    got.clear();
    ShutdownMidi();
    SetMidiBackendSetting("null");
    ASSERT_EQ(DLLMidiInOpen(0, window), 0);
    DLLMidiInStart();
    DLLSetSyncParameters(SYNC_MODE_MTC_IN, 48000, 0, 4, 0, c.velocity);
    // The pieces run 50 ms past the clock advance, so the master is still running when the last
    // report is read.
    InjectMaster(c.master, 10.05, MsgClockNowNs());
    AdvanceSimulatedClockMs(10000);
    const auto reports = Of(MM_MIM_DATA);
    ASSERT_GT(reports.size(), 90u);
    for (const auto& r : reports) {
      ASSERT_EQ(r.wParam, MIDI_EVENT_SPEED);
      // The speed travels as the bit pattern of a double in lParam; a plain conversion would give
      // a meaningless number.
      const double s = std::bit_cast<double>(r.lParam);
      ASSERT_TRUE(s >= 0.5 && s <= 2.0) << s;
    }
    EXPECT_NEAR(std::bit_cast<double>(reports.back().lParam), c.want, c.within + 1e-12) << c.master;
  }
  // Velocity 0: no reports.
  got.clear();
  ShutdownMidi();
  SetMidiBackendSetting("null");
  ASSERT_EQ(DLLMidiInOpen(0, window), 0);
  DLLMidiInStart();
  DLLSetSyncParameters(SYNC_MODE_MTC_IN, 48000, 0, 4, 0, 0);
  InjectMaster(1.0, 1, MsgClockNowNs());
  AdvanceSimulatedClockMs(1000);
  EXPECT_TRUE(Of(MM_MIM_DATA).empty());
}

// The round trip both backends are driven through, call for call: the
// input opened and started on the port that carries the output back, the
// clock and time-code outputs opened on one port, a song position, a clock
// start and tick, then time code from 01:00:12:00 for a moment and its stop.
// `wait` lets time pass (the simulated clock, or the real one).
void RoundTrip(MidiTest& t, int in, int out, const std::function<void(int)>& wait);

TEST_F(MidiTest, TheNullBackendTakesTheAlsaBackendsRoundTrip) {
  RoundTrip(*this, 0, 0, [](int ms) { AdvanceSimulatedClockMs(ms); });
  // What went out, port by port, as the ALSA backend is handed it.
  const auto& sends = NullMidiSends();
  ASSERT_GE(sends.size(), 4u);
  EXPECT_EQ(sends[0].bytes, (std::vector<uint8_t>{0xF2, 0x05, 0x02}));
  EXPECT_EQ(sends[1].bytes, (std::vector<uint8_t>{0xFA}));
  EXPECT_EQ(sends[2].bytes, (std::vector<uint8_t>{0xF8}));
  // Clock and time code share one output device here, so the port field is what tells their sends
  // apart.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sends[i].port, MIDI_PORT_CLOCK);
  EXPECT_EQ(sends[3].bytes, FullFrameMessage({1, 0, 12, 0}, MtcRate::k24));
  EXPECT_EQ(sends[3].port, MIDI_PORT_MTC);
}

// The sequencer's own "Midi Through" port carries what we send back to us.
TEST_F(MidiTest, AlsaThroughMidiThrough) {
  if (access("/dev/snd/seq", R_OK | W_OK) != 0)
    GTEST_SKIP() << "/dev/snd/seq is absent: this kernel has no ALSA sequencer (snd-seq)";
  ShutdownMidi();
  SetMidiBackendSetting("alsa");
  // An empty value counts as unset. TearDown runs after a skip too, and SetUp turns the simulated
  // clock back on for the next test.
  if (const char* env = std::getenv("TESSAROVEN_MIDI"); env && *env) GTEST_SKIP() << "TESSAROVEN_MIDI is set";
  UseSimulatedClock(false);
  int in = -1, out = -1;
  for (int i = 0; i < midiInGetNumDevs(); ++i)
    if (MidiInDeviceName(i).rfind("Midi Through", 0) == 0) in = i;
  for (int i = 0; i < midiOutGetNumDevs(); ++i)
    if (MidiOutDeviceName(i).rfind("Midi Through", 0) == 0) out = i;
  if (in < 0 || out < 0) GTEST_SKIP() << "no \"Midi Through\" port (snd-seq-dummy not loaded)";
  RoundTrip(*this, in, out, [](int ms) {
    // Sleeps in steps of 5 ms and pumps after each one, so that the window's messages are
    // delivered during the wait.
    for (int i = 0; i < ms; i += 5) {
      usleep(5000);
      PumpMessages();
    }
  });
}

void RoundTrip(MidiTest& t, int in, int out, const std::function<void(int)>& wait) {
  // The input is started before anything is sent, because bytes arriving earlier are dropped. A
  // failed ASSERT leaves only this function; the calling test goes on.
  ASSERT_EQ(DLLMidiInOpen(in, t.window), 0) << MidiLastError();
  DLLMidiInStart();
  ASSERT_EQ(DLLMidiOutOpen(out, MIDI_PORT_CLOCK), 0) << MidiLastError();
  ASSERT_EQ(DLLMidiOutOpen(out, MIDI_PORT_MTC), 0) << MidiLastError();
  ASSERT_EQ(DLLMidiOutSend(0xF2 | 0x05 << 8 | 0x02 << 16, MIDI_PORT_CLOCK), 0);
  ASSERT_EQ(DLLMidiOutSend(0xFA, MIDI_PORT_CLOCK), 0);
  ASSERT_EQ(DLLMidiOutSend(0xF8, MIDI_PORT_CLOCK), 0);
  wait(50);
  std::vector<std::pair<uint64_t, bool>> data;
  // lParam is reduced to zero or not, since the clock's stamp differs from run to run.
  for (const auto& m : t.Of(MM_MIM_DATA)) data.emplace_back(m.wParam, m.lParam != 0);
  // The song position with its value, the start, and a clock with its stamp.
  EXPECT_EQ(data, (std::vector<std::pair<uint64_t, bool>>{{0xF2, true}, {0xFA, false}, {0xF8, true}}));
  const auto position = t.Of(MM_MIM_DATA);
  if (!position.empty()) EXPECT_EQ(position[0].lParam, 0x05 << 8 | 0x02 << 16);
  DLLSetSyncParameters(SYNC_MODE_MTC_OUT, 48000, 120, 0, 3612000, 0);
  MidiSyncOutputStart(MsgClockNowNs());
  wait(500);
  MidiSyncOutputStop();
  wait(1000);
  const auto frames = t.Of(WM_SMPTE_FRAME);
  // 500 ms at 24 fps are about 12 frames; the low bound leaves room for real-time delays.
  ASSERT_GE(frames.size(), 5u);
  EXPECT_EQ(frames[0].lParam, PackTimeCode({1, 0, 12, 0}));
  EXPECT_EQ(t.Of(WM_SMPTE_STOPPED).size(), 1u);
}

}  // namespace
