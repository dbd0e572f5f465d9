// A recording of the Record Parameter dialog that waits for the master: the
// clock start readies unit 0, the clock where the master's start lies
// starts it.
#include <cstdlib>

#include "engine/record/record_dialog.h"
#include "engine/record/record_ui_state.h"
#include "engine/record/recordunit.h"
#include "engine/sync/install.h"
#include "engine/sync/state.h"
#include "engine/sync/sync.h"
#include "engine/sync/sync_dialog.h"
#include "platform/audio/null_device.h"
#include "platform/midi/midi.h"
#include "platform/midi/null_midi.h"
#include "tests/engine/record/record_input_fixture.h"

namespace {

constexpr int64_t kMs = 1000000;

// Runs the record fixture with the null MIDI driver and the sync layer installed.
class SyncedRecordTest : public RecordInputTest {
 protected:
  void SetUp() override {
    // Set before the base set-up, so the choice of driver is already in place for any MIDI opened
    // there.
    setenv("TESSAROVEN_MIDI", "null", 1);
    RecordInputTest::SetUp();
    ShutdownMidi();
    InstallSync();
    TheSettings.RamBuffer = 22050;
  }
  void TearDown() override {
    ShutdownMidi();
    RecordInputTest::TearDown();
  }
};

TEST_F(SyncedRecordTest, TheInputStartsAtTheMastersStartNotAtThePreload) {
  ProjektInfo* p = ProjektBuilder("SYNC.RAP").Tracks(2).Length(20 * 44100).Folder(dir.string() + "/").Make();
  ASSERT_NE(p, nullptr);
  CurrentProjekt = p;
  TheSettings.SyncBPM = 120;
  {
    SyncDialogRules d(p);
    d.Paint();
    d.OnCheck(kSyncCheckClockIn, true);
    ASSERT_TRUE(d.OnOK());
  }
  // The take goes onto the project: the dialog's format is the project's.
  if (p->pi_Mode & MEM_WAVE)
    TheSettings.Flags |= FLAGS_RECORD_WAVEFORMAT;
  else
    TheSettings.Flags &= ~FLAGS_RECORD_WAVEFORMAT;
  RecordParameterRules dialog(p);
  dialog.InitDialog();
  // With clock input on, Record only leaves the take waiting; the master's messages below bring it
  // on in two stages, readied and then recording.
  dialog.OnRecord();
  ASSERT_EQ(TheRecordUiState.waitingForSync, 1);
  ASSERT_EQ(IsRecording, 0);

  const int64_t t0 = MsgClockNowNs() + 10 * kMs;
  NullMidiInject(0, t0, {0xFA});
  // MIDI clock runs at 24 clocks per quarter note, so 120 BPM gives 60e9 / 2880, about 20.83 ms
  // between clocks.
  const double clockNs = 60e9 / (24 * 120);
  for (int k = 0; k <= 200; ++k) NullMidiInject(0, t0 + kMs + static_cast<int64_t>(k * clockNs), {0xF8});
  // The start message lies 10 ms ahead, the first clock 11 ms and the second almost 32 ms, so this
  // step delivers exactly one clock.
  AdvanceSimulatedClockMs(20);
  const int32_t clocks = TheSyncState.preloadClocks;
  ASSERT_GT(clocks, 0);
  EXPECT_EQ(IsRecording, 1) << "readied at the preload";
  EXPECT_NE(RecordUnits[0].ru_State, RU_STATE_RECORDING);
  // Clock 0 comes 1 ms after the start message, so the input is due at clock number preloadClocks,
  // counted from 0.
  const int64_t start = t0 + kMs + static_cast<int64_t>(clocks * clockNs);
  // Halts 1 ms short of that clock; the 2 ms step further down crosses it.
  AdvanceSimulatedClock(start - kMs - MsgClockNowNs());
  EXPECT_NE(RecordUnits[0].ru_State, RU_STATE_RECORDING) << "the input started before the master's start";
  EXPECT_EQ(GetNullAudioStats().inputBuffers, 0);
  AdvanceSimulatedClock(2 * kMs);
  EXPECT_EQ(RecordUnits[0].ru_State, RU_STATE_RECORDING);
  EXPECT_TRUE(TheSettings.SyncFlags & SYNC_CLOCK_RUNNING);
  // The master stops: so does the recording.
  AdvanceSimulatedClockMs(300);
  NullMidiInject(0, MsgClockNowNs() + kMs, {0xFC});
  AdvanceSimulatedClockMs(5);
  EXPECT_EQ(IsRecording, 0);
  dialog.OnCancel();
}

}  // namespace
