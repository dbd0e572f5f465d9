// The record dialog's rules driving record unit 0 on the null inputs:
// monitoring, Record, Mark Cursor, Cancel, and the refusals before anything
// is written.
#include <gtest/gtest.h>

#include "engine/level_meter.h"
#include "engine/record/record_dialog.h"
#include "tests/engine/record/record_input_fixture.h"

namespace {

class RecordDialogRunTest : public RecordInputTest {
 protected:
  int Count(int id) {
    int n = 0;
    for (int i : ui->Ids()) n += i == id;
    return n;
  }
};

// Monitoring shows the input on the meters and plays nothing; at the first
// opening of a run it does not start by itself, after "Monitor" was used the
// dialog's first timer tick starts it.
TEST_F(RecordDialogRunTest, MonitoringFeedsTheMetersOnlyAndComesBackOnceWanted) {
  {
    RecordParameterRules d(nullptr);
    d.InitDialog();
    d.OnTimer();
    EXPECT_EQ(IsMonitoring, 0);
    d.OnMonitor(true);
    EXPECT_EQ(IsMonitoring, 1);
    EXPECT_TRUE(d.Control(RD_MONITOR).checked);
    Run(300);
    EXPECT_GT(RecordMeters[0].lm_Level, 0) << "the input reached the meters";
    EXPECT_EQ(RecordUnits[0].ru_Projekt, nullptr);
    d.OnOK(0, 0);
    EXPECT_EQ(IsMonitoring, 0);
    EXPECT_EQ(RecordUnits[0].ru_Handle, nullptr);
  }
  EXPECT_EQ(GetNullAudioStats().buffersPlayed, 0) << "monitoring writes no output";
  RecordParameterRules again(nullptr);
  again.InitDialog();
  EXPECT_EQ(IsMonitoring, 0);
  again.OnTimer();
  EXPECT_EQ(IsMonitoring, 1);
  again.OnTimer();  // later ticks do nothing
  // Switching it off is remembered too.
  again.OnMonitor(true);
  EXPECT_EQ(IsMonitoring, 0);
  EXPECT_EQ(MonitorWanted, 0);
  again.OnCancel();
}

TEST_F(RecordDialogRunTest, RecordAppendsTheTakeAndCancelStillAsksFirst) {
  TheSettings.Flags &= ~FLAGS_CREATE_VIP_OBJECT;
  TheSettings.RecordMono = 0;
  RecordParameterRules d(nullptr);
  d.InitDialog();
  d.OnStorage(0);
  d.OnRecord();
  ASSERT_EQ(IsRecording, 1);
  EXPECT_FALSE(d.Control(RD_MONITOR).enabled);
  Run(300);
  // Two markers while recording: named by the unit's mark numbers, at the
  // recorded length; the caption names the next.
  d.OnMarkCursor();
  Run(100);
  d.OnMarkCursor();
  EXPECT_EQ(d.Control(RD_MARKCURSOR).text, "Mark Cursor 3");
  ProjektInfo* p = RecordUnits[0].ru_Projekt;
  ASSERT_NE(p, nullptr);
  ui->Answer(UiAnswer::Button1);
  d.OnCancel();
  EXPECT_EQ(Count(61361), 1) << "Cancel asks before the dialog closes";
  EXPECT_EQ(IsRecording, 0);
  EXPECT_GT(p->pi_Size, 0);
  EXPECT_NE(FindCursorByName(p, "1"), nullptr);
  EXPECT_NE(FindCursorByName(p, "2"), nullptr);
  EXPECT_LE(FindCursorByName(p, "1")->ple_StartSample, FindCursorByName(p, "2")->ple_StartSample);
  EXPECT_NE(FindRangeByName(p, "Take1"), nullptr);
}

// "Float" into a project of 16-bit tracks is refused before anything is
// written; so is an input that is not in the list.
TEST_F(RecordDialogRunTest, RefusalsComeBeforeAnyWrite) {
  ProjektInfo* p = ProjektBuilder("SIXTEEN.HDP").Hd().Length(1000).Folder(dir.string() + "/").Make();
  ASSERT_NE(p, nullptr);
  {
    RecordParameterRules d(p);
    d.InitDialog();
    EXPECT_FALSE(d.Control(RD_FLOAT).enabled) << "the project fixes the format";
    d.OnFormat(true);
    d.OnRecord();
    EXPECT_EQ(Count(294), 1);
    EXPECT_EQ(IsRecording, 0);
    EXPECT_EQ(RecordUnits[0].ru_Handle, nullptr);
    EXPECT_TRUE(d.Control(RD_MONITOR).enabled) << "idle again";
    EXPECT_EQ(p->pi_Size, 1000);
    d.OnCancel();
  }
  TheSettings.Flags &= ~FLAGS_RECORD_FLOAT;
  TheSettings.RecordDevice = 40;
  RecordParameterRules d(nullptr);
  d.InitDialog();
  EXPECT_FALSE(d.Control(RD_DEVICES).checked) << "no input selected";
  d.OnRecord();
  EXPECT_EQ(ui->CountText("Cannot open waveform input device"), 1);
  EXPECT_EQ(IsRecording, 0);
  d.OnCancel();
}

}  // namespace
