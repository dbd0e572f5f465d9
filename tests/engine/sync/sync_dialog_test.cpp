// The Synchronization dialog's rules.
#include "tests/engine/sync/sync_fixture.h"

namespace {

TEST_F(SyncTest, DialogPaintsSubstitutesAndExcludesTheFourPorts) {
  ProjektInfo* p = MakeRamp(1, 48000);
  p->pi_Rate = 48000;
  TheSettings.SyncSMPTEOffset = 3600000;
  TheSettings.SyncBPM = 0;
  TheSettings.SyncFX = 0;
  TheSettings.SyncSMPTEType = 4;
  SmpteFrameRate = 25;
  SyncDialogRules d(p);
  ASSERT_EQ(d.Inputs(), (std::vector<std::string>{"Null MIDI In 1", "Null MIDI In 2"}));
  ASSERT_EQ(d.Outputs().size(), 2u);
  // A stored tempo or factor of 0 is shown as its substitute, 120 and 1.0.
  const auto f = d.Paint();
  EXPECT_EQ(f.bpmIn, "120");
  EXPECT_EQ(f.fx, "1.000000");
  EXPECT_EQ(f.velocity, "100");
  EXPECT_EQ(f.smpte, "01:00:00:00");
  EXPECT_EQ(d.FrameRate(), 1);

  d.OnCheck(kSyncCheckClockIn, true);
  d.OnCheck(kSyncCheckChase, true);
  // The four port boxes exclude each other, so checking the clock output clears the clock input.
  // Chase is not one of them and stays.
  d.OnCheck(kSyncCheckClockOut, true);
  EXPECT_TRUE(d.Checked(kSyncCheckClockOut));
  EXPECT_FALSE(d.Checked(kSyncCheckClockIn));
  EXPECT_TRUE(d.Checked(kSyncCheckChase));
  // Clearing the checked box does not bring back the one it displaced: all four end up clear.
  d.OnCheck(kSyncCheckClockOut, false);
  for (int b : {kSyncCheckClockIn, kSyncCheckClockOut, kSyncCheckSmpteIn, kSyncCheckMtcOut})
    EXPECT_FALSE(d.Checked(b));

  EXPECT_EQ(d.OnFxLeft(""), "1.0");
  EXPECT_EQ(d.OnFxLeft("abc"), "1.0");
  EXPECT_EQ(d.OnFxLeft("2.5"), "2.5");
  EXPECT_EQ(TheSettings.SyncFX, 2.5);
  // Leading spaces are skipped and reading ends at the first character that is no digit. A
  // negative tempo is stored as typed.
  d.OnInputTempo("  -7x");
  EXPECT_EQ(TheSettings.SyncBPM, -7);
  EXPECT_EQ(d.OnOffsetMsLeft("7200000"), "02:00:00:00");
  // The time code is read at the button's rate, which stays after Cancel.
  d.OnFrameRate(2);
  // One second and 15 frames: at 30 frames a second that is 1500 ms, where 25 would give 1600.
  EXPECT_EQ(d.OnSmpteLeft("00:00:01:15"), "1500");
  EXPECT_EQ(SmpteFrameRate, 30);
  EXPECT_EQ(TheSettings.SyncSMPTEOffset, 1500);
}

TEST_F(SyncTest, DialogOkAppliesTheBoxesOpensThePortAndRefusesABadVelocity) {
  ProjektInfo* p = Current(5);
  TheSettings.SyncBPM = 120;
  struct Bad {
    const char* text;
    const char* message;
  } bad[] = {{"", "Please enter an integer."},
             {"12a", "Please enter an integer."},
             {"0", "Please enter an integer between 1 and 20000."},
             {"20001", "Please enter an integer between 1 and 20000."}};
  for (const auto& b : bad) {
    const uint32_t before = TheSettings.SyncFlags;
    // A refused velocity makes OK fail before the checked box reaches the settings, so the flags
    // stay as they were. The limits 1 and 20000 are tested from just outside.
    EXPECT_FALSE(Confirm(p, {kSyncCheckClockIn}, b.text)) << b.text;
    EXPECT_EQ(ui->shown.back().text, b.message);
    EXPECT_EQ(TheSettings.SyncFlags, before);
  }
  // Spaces around the number are accepted, unlike the letter in "12a".
  ASSERT_TRUE(Confirm(p, {kSyncCheckClockIn, kSyncCheckChase}, " 250 "));
  EXPECT_EQ(TheSettings.SyncFlags & 0xFFFF, SYNC_CLOCK_IN | SYNC_CHASE_LOCK);
  EXPECT_EQ(TheSyncState.velocity, 250);
  EXPECT_EQ(TheSyncState.preloadTime, 4000);
  // 4000 ms at 120 BPM, which is 48 clocks a second, make 192 clocks.
  EXPECT_EQ(TheSyncState.preloadClocks, 192);
  EXPECT_EQ(TheSettings.SyncSMPTEType, 4);
  // The port is open: a start from the master arrives.
  NullMidiInject(0, MsgClockNowNs() + 1000000, {0xFA});
  // The start is due 1 ms ahead, so the simulated clock has to pass that time before it arrives.
  AdvanceSimulatedClockMs(2);
  EXPECT_TRUE(TheSettings.SyncFlags & SYNC_CLOCK_ARMED);
  StopPlay();
  // Cleared by hand, so that the check after the dialog is shown again can only see a newly
  // received start.
  TheSettings.SyncFlags &= ~SYNC_CLOCK_ARMED;

  // Showing the dialog closes the ports; Cancel leaves the bits.
  {
    // Leaving this scope without OnOK stands for Cancel.
    SyncDialogRules d(p);
    d.Paint();
  }
  EXPECT_EQ(TheSettings.SyncFlags & 0xFFFF, SYNC_CLOCK_IN | SYNC_CHASE_LOCK);
  NullMidiInject(0, MsgClockNowNs() + 1000000, {0xFA});
  AdvanceSimulatedClockMs(2);
  EXPECT_FALSE(TheSettings.SyncFlags & SYNC_CLOCK_ARMED) << "the port stayed open";

  // A tempo of 0 at OK counts as 120; a port that will not open says why
  // and its box clears.
  TheSettings.SyncOutBPM = 0;
  NullMidiFailNextOpen("device is busy");
  // OK still succeeds when the port fails to open: the user gets the message and only the box's
  // flag is lost.
  ASSERT_TRUE(Confirm(p, {kSyncCheckMtcOut}));
  EXPECT_EQ(ui->shown.back().text, "The MIDI port cannot be opened: Null MIDI Out 1: device is busy");
  EXPECT_FALSE(TheSettings.SyncFlags & SYNC_MTC_OUT);
  EXPECT_EQ(TheSettings.SyncOutBPM, 120);
}

TEST_F(SyncTest, TimeCodeOutputWithoutAProjectChangesNoUnit) {
  CurrentProjekt = nullptr;
  SmpteFrameRate = 25;
  ASSERT_TRUE(Confirm(nullptr, {kSyncCheckMtcOut}));
  SyncDialogRules d(nullptr);
  // With a project, the rate button changed the global frame rate in the first test; without one
  // it has to stay at 25, while the output's flag is still set.
  d.OnFrameRate(0);
  d.Paint();
  EXPECT_EQ(SmpteFrameRate, 25);
  EXPECT_TRUE(TheSettings.SyncFlags & SYNC_MTC_OUT);
}

}  // namespace
