// The console's F buttons while playing, Mix to File and its target, and the
// track bouncing dialog's options.
#include "mixer/window_rules.h"

#include <gtest/gtest.h>

#include "engine/playunit.h"
#include "model/base/settings.h"
#include "platform/sys/folders.h"
#include "tests/mixer/console_fixture.h"

namespace {

using WindowRulesTest = ConsoleTest;

TEST_F(WindowRulesTest, WhilePlayingAnAuxReturnCannotTakeOverARunningExternalOutput) {
  ProjektInfo* vip = Vip();
  MixerConsole* c = Open(vip);
  ASSERT_NE(c, nullptr);
  MixMaster& mm = *CurrentMixMaster;
  PlugInChain* fake = reinterpret_cast<PlugInChain*>(&mm);  // a chain is there; never run
  mm.mm_Aux1Chain = fake;
  mm.mm_Flags |= MM_AUX1OUT | MM_AUX1SEND;
  IsPlaying = 1;
  c->OnButton(kIdAux1F, true);
  EXPECT_FALSE(c->Checked(kIdAux1F));
  EXPECT_EQ(mm.mm_Flags & (MM_AUX1OUT | MM_AUX1RETURN), MM_AUX1OUT);
  // Stopped, the same click switches the output off and the return on.
  IsPlaying = 0;
  c->OnButton(kIdAux1F, true);
  EXPECT_TRUE(c->Checked(kIdAux1F));
  EXPECT_FALSE(c->Checked(kIdAux1Out));
  EXPECT_EQ(mm.mm_Flags & (MM_AUX1OUT | MM_AUX1RETURN | MM_AUX1SEND), MM_AUX1RETURN | MM_AUX1SEND);
  mm.mm_Aux1Chain = nullptr;
}

TEST_F(WindowRulesTest, MixToFileShowsTheTargetsPathAndNeedsAProject) {
  // The default settings: no folder and the dialog's filter for a name. The
  // target goes to the home folder as "Mix.hdp", and the label says so.
  TheSettings.OutputDirectoryName = "";
  TheSettings.OutputProjectName = "*.hdp";
  std::string home = HomeDirectory();
  if (home.empty() || home.back() != '/') home += '/';
  EXPECT_EQ(Open(nullptr)->Text(kIdStatus), home + "Mix.hdp + Mix.WAV");
  // A name typed as a wave names the project file and its wave after it.
  TheSettings.OutputDirectoryName = "/data/takes/";
  TheSettings.OutputProjectName = "song.wav";
  MixerConsole* c = Open(nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Text(kIdStatus), "/data/takes/song.HDP + song.WAV");
  c->OnButton(469, true);  // no project: nothing
  EXPECT_FALSE(c->Checked(469));
  ProjektInfo* vip = Vip();
  c = Open(vip);
  c->OnButton(469, true);
  EXPECT_TRUE(vip->pi_Flags & PIF_MIXTOFILE);
  c->OnButton(469, false);
  EXPECT_FALSE(vip->pi_Flags & PIF_MIXTOFILE);
  // The target's "?" chooses the file: both settings take it at once.
  ui->AnswerFile(FileDialogResult{"/data/mix/evening.wav", 1});
  c->OnButton(467, false);
  EXPECT_EQ(TheSettings.OutputProjectName, "evening.wav");
  EXPECT_EQ(c->Text(kIdStatus), "/data/mix/evening.HDP + evening.WAV");
}

TEST_F(WindowRulesTest, TheBounceDialogsTwoMonoOptionBelongsToThePairTypesAndType8) {
  const struct {
    int type;
    uint32_t flags;
    bool enabled, twoMono;
  } rows[] = {
      {1, FLAGS_BOUNCE_TWOMONO, true, true}, {3, 0, true, false}, {4, FLAGS_BOUNCE_TWOMONO, false, false},
      {8, 0, true, true},                    {0, FLAGS_BOUNCE_TWOMONO, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.type);
    ProjektInfo* vip = CreateNewVIP(row.type);
    ASSERT_NE(vip, nullptr);
    TheSettings.Flags = row.flags | FLAGS_BOUNCE_MAXAMP;
    TrackBounceChoice c = OpenTrackBounce(vip);
    EXPECT_EQ(c.twoMonoEnabled, row.enabled);
    EXPECT_EQ(c.tb_TwoMono, row.twoMono);
    EXPECT_TRUE(c.tb_MaxAmplitude);
    EXPECT_EQ(c.tb_Range, 0);
    // OK with the other choice: a type without the option keeps its bit.
    c.tb_TwoMono = !c.tb_TwoMono;
    c.tb_Range = 1;
    EXPECT_TRUE(AcceptTrackBounce(vip, c));
    EXPECT_EQ((TheSettings.Flags & FLAGS_BOUNCE_TWOMONO) != 0,
              row.enabled ? c.tb_TwoMono : (row.flags & FLAGS_BOUNCE_TWOMONO) != 0);
    EXPECT_TRUE(TheSettings.Flags & FLAGS_BOUNCE_COMPLETE);
  }
}

}  // namespace
