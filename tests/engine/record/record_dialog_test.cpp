// The record dialog's rules without its window.
#include "engine/record/record_dialog.h"

#include <gtest/gtest.h>

#include "engine/playunit.h"
#include "engine/record/record_frontend.h"
#include "engine/record/recordunit.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "tests/support/core_fixture.h"
#include "tests/support/projekt_builder.h"
#include "tests/support/test_folder.h"

namespace {

// Works on RecordParameterRules directly: a test calls the handlers a window would call and reads
// the state of each control back through Control.
class RecordDialogRulesTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    InstallRecording();
    TheSettings.HDDirectory = folder.Dir();
  }
  void TearDown() override {
    // The projects go while their folder still exists, since the folder is a member and is
    // destroyed only after TearDown has returned.
    DeleteAllProjekts();
    CoreTest::TearDown();
  }
  // The ids come back in the order they were passed in, so results for the same list can be
  // compared directly, and expected vectors must follow that order.
  static std::vector<int> Enabled(RecordParameterRules& d, std::initializer_list<int> ids) {
    std::vector<int> out;
    for (int id : ids)
      if (d.Control(id).enabled) out.push_back(id);
    return out;
  }
  static std::vector<int> Checked(RecordParameterRules& d, std::initializer_list<int> ids) {
    std::vector<int> out;
    for (int id : ids)
      if (d.Control(id).checked) out.push_back(id);
    return out;
  }
  // The HD projects' and the takes' folder.
  ScopedTempFolder folder{"tess_record_dialog_"};
};

// Four groups in a row: channel mode, six rates with consecutive ids, storage and sample format.
// One checked id is expected from each group.
#define RADIOS                                                                                          \
  {RD_MONO, RD_STEREO_LR, RD_STEREO_IN1, RD_RATE_FIRST, RD_RATE_FIRST + 1, RD_RATE_FIRST + 2,           \
   RD_RATE_FIRST + 3, RD_RATE_FIRST + 4, RD_RATE_FIRST + 5, RD_HD, RD_RAM, RD_16BIT, RD_FLOAT}

TEST_F(RecordDialogRulesTest, OpeningIsRefusedForAVipWithoutArmedTracksWhilePlayingAndWhenOpen) {
  ProjektInfo* vip = ProjektBuilder("NOARM.VIP").Vip(1).Tracks(2).Make();
  // Disarms every track explicitly, so the refusal does not depend on how the builder leaves the
  // flags.
  for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t)) t->si_TrackFlags &= ~TRK_RECORD;
  TheSettings.Flags |= FLAGS_VIP_RECORD_PUNCH;
  EXPECT_FALSE(MayOpenRecordDialog(vip));
  EXPECT_EQ(ui->Ids(), std::vector<int>{61385});
  // The refusal also switches the VIP record modes off, here the punch mode set above.
  EXPECT_FALSE(TheSettings.Flags & FLAGS_VIP_RECORD_MODES);
  ProjektInfo* phys = ProjektBuilder("A.RAP").Make();
  IsPlaying = 1;
  EXPECT_FALSE(MayOpenRecordDialog(phys));
  IsPlaying = 0;
  {
    // The dialog counts as open as soon as a rules object exists, even before InitDialog, and no
    // longer once it is destroyed at the end of this block.
    RecordParameterRules open(nullptr);
    EXPECT_FALSE(MayOpenRecordDialog(phys));
  }
  EXPECT_TRUE(MayOpenRecordDialog(phys));
  EXPECT_EQ(phys->pi_RecordMark, 1);
}

// A physical project fixes rate, mode, storage and format: the take is
// appended to it, and only the checked radio of each group is enabled.
TEST_F(RecordDialogRulesTest, APhysicalProjectLeavesOnlyTheCheckedRadiosEnabled) {
  ProjektInfo* p = ProjektBuilder("APPEND.RAP").Tracks(2).Rate(32000).Folder(folder.Dir()).Make();
  ASSERT_NE(p, nullptr);
  RecordParameterRules d(p);
  d.InitDialog();
  EXPECT_EQ(d.m_Rate, 32000);
  EXPECT_EQ(d.m_Storage, 1);
  // Two tracks select RD_STEREO_LR, and 32000 Hz is the third rate, hence RD_RATE_FIRST + 2 here
  // and the index 2 stored in RecordRate by OnOK below.
  EXPECT_EQ(Checked(d, RADIOS), (std::vector<int>{RD_STEREO_LR, RD_RATE_FIRST + 2, RD_RAM, RD_16BIT}));
  EXPECT_EQ(Enabled(d, RADIOS), Checked(d, RADIOS));
  EXPECT_EQ(RecordUnits[0].ru_Projekt, p);
  EXPECT_EQ(d.Control(RD_RECORDPATH).text, TheSettings.RamDirectory + "APPEND.RAP");
  EXPECT_EQ(d.Control(RD_RATEFIELD).text, "32000");
  // OK gives the groups back and stores what was chosen.
  d.OnOK(10, 20);
  EXPECT_EQ(Enabled(d, {RD_MONO, RD_HD, RD_RATE_FIRST}), (std::vector<int>{RD_MONO, RD_HD, RD_RATE_FIRST}));
  // These settings do not read as their names suggest: RecordMono is 1 with RD_STEREO_LR checked,
  // and RecordHD is 1 with RD_RAM checked.
  EXPECT_EQ(TheSettings.RecordMono, 1);
  EXPECT_EQ(TheSettings.RecordHD, 1);
  EXPECT_EQ(TheSettings.RecordRate, 2);
}

TEST_F(RecordDialogRulesTest, WithoutProjectOrWithAnEmptyVipPlaybackAlongIsOff) {
  TheSettings.Flags |= FLAGS_PLAY_WHILE_RECORD;
  // The setting normally holds the index of a rate radio, such as 2 for 32000 Hz. A value outside
  // that range must still give a usable rate.
  TheSettings.RecordRate = 44100;  // no index: 44.1 kHz
  {
    RecordParameterRules d(nullptr);
    d.InitDialog();
    EXPECT_EQ(d.m_Rate, 44100);
    EXPECT_FALSE(d.Control(RD_PLAYWHILE).enabled);
    EXPECT_FALSE(d.Control(RD_PLAYWHILE).checked);
    EXPECT_FALSE(TheSettings.Flags & FLAGS_PLAY_WHILE_RECORD);
    EXPECT_FALSE(d.Control(RD_RESAMPLE).enabled) << "44.1 kHz needs no conversion";
    d.OnRate(0);
    EXPECT_TRUE(d.Control(RD_RESAMPLE).enabled);
    d.OnCancel();
  }
  // The first dialog cleared this flag in the global settings, so it has to be set again for the
  // VIP case.
  TheSettings.Flags |= FLAGS_PLAY_WHILE_RECORD;
  ProjektInfo* vip = ProjektBuilder("EMPTY.VIP").Vip(0).Tracks(1).Make();  // one mono track
  GetTrack(vip, 0)->si_TrackFlags |= TRK_RECORD;
  GetTrack(vip, 0)->si_RecordFileName = "EMPTY1.HDP";
  RecordParameterRules d(vip);
  d.InitDialog();
  EXPECT_FALSE(d.Control(RD_PLAYWHILE).enabled);
  EXPECT_TRUE(TheSettings.Flags & FLAGS_CREATE_VIP_OBJECT);
  EXPECT_EQ(RecordUnits[0].ru_Vip, vip);
  EXPECT_FALSE(d.Control(RD_STEREO_IN1).enabled) << "a one-channel track records no interleaved stereo";
  // The take's name comes from the track's record file name with an "M" put before the extension:
  // "EMPTY1.HDP" becomes "EMPTY1M.HDP".
  EXPECT_EQ(RecordName, "EMPTY1M.HDP");
  d.OnCancel();
}

// A VIP made by the program has no record file name the user gave: its
// tracks record under the file names they were made with.
TEST_F(RecordDialogRulesTest, ANewVipsTracksRecordUnderTheirOwnFileNames) {
  ProjektInfo* vip = ProjektBuilder("SONG.VIP").Vip(0).Tracks(1).Folder(folder.Dir()).Make();
  ASSERT_NE(vip, nullptr);
  SampleInfo* t = GetTrack(vip, 0);
  t->si_TrackFlags |= TRK_RECORD;
  // Both conditions must hold for the test to mean anything: no record file name to use, and a
  // file name of the track to fall back on.
  ASSERT_TRUE(t->si_RecordFileName.empty());
  ASSERT_FALSE(t->si_FileText.empty());
  RecordParameterRules d(vip);
  d.InitDialog();
  EXPECT_EQ(RecordName.substr(0, 4), "SONG") << RecordName;
  // A "/." in the path would mean that the name before the extension came out empty.
  EXPECT_EQ(d.Control(RD_RECORDPATH).text.find("/."), std::string::npos) << d.Control(RD_RECORDPATH).text;
  d.OnCancel();
}

TEST_F(RecordDialogRulesTest, DiskTimeIsHalfASampleAByteHalvedForStereoAndFloat) {
  SmpteFrameRate = 25;
  // 1 GiB at 48 kHz, float, stereo: 134217728 samples, 2796202 ms.
  EXPECT_EQ(FormatRecordTimeLeft("/data", 1073741824, 48000, 2, true), "/data: 46:36:05");
  // Without the two halvings the time is four times as long: 11184.81 s, or 186 minutes 24 seconds
  // and 20 frames.
  EXPECT_EQ(FormatRecordTimeLeft("/", 1073741824, 48000, 0, false), "/: 186:24:20");
  // Minutes are not limited to two digits.
  EXPECT_EQ(FormatRecordTimeLeft("/", int64_t{1} << 40, 44100, 0, false).substr(0, 9), "/: 207768");
  EXPECT_EQ(MountPointOf("/proc/self/status"), "/proc");
}

// Cancel puts playback back on normal speed as OK does after a converted
// recording.
TEST_F(RecordDialogRulesTest, CancelAfterAConvertedRecordingPlaysAtNormalSpeedAgain) {
  TheSettings.Flags |= FLAGS_RECORD_RESAMPLE;
  RecordParameterRules d(nullptr);
  d.InitDialog();
  d.OnRate(0);
  // Puts the globals by hand into the state a converted recording leaves, with playback slowed to
  // 0.91875. Both factors must return to 1.0, or later playback would keep the wrong speed.
  RecordSpeedFactor = 44100.0 / 48000.0;
  PlaySpeed = RecordSpeedFactor;
  d.OnCancel();
  EXPECT_EQ(PlaySpeed, 1.0);
  EXPECT_EQ(RecordSpeedFactor, 1.0);
}

// The dot only groups thousands: 12345 is shown as "12.345", and "1.024 samples" is read back as
// 1024, with the dot and the word skipped. The setting is checked after StopRecording, which reads
// the field even though no recording was started.
TEST_F(RecordDialogRulesTest, TheOffsetFieldIsReadByItsDigitsWhenRecordingStops) {
  TheSettings.RecordWhilePlayOffset = 12345;
  RecordParameterRules d(nullptr);
  d.InitDialog();
  EXPECT_EQ(d.Control(RD_OFFSET).text, "12.345");
  d.OnOffsetText("1.024 samples");
  d.StopRecording();
  EXPECT_EQ(TheSettings.RecordWhilePlayOffset, 1024);
}

}  // namespace
