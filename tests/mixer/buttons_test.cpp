// The console's buttons: mute, solo and audible flags, gangs, resets, AUX
// outputs and strip banks.
#include <gtest/gtest.h>

#include <string>

#include "engine/playunit.h"
#include "mixer/fader_law.h"
#include "tests/mixer/console_fixture.h"

namespace {

using ButtonsTest = ConsoleTest;

// Collects one flag of the tracks into a bit mask, track i at bit i, so 0x0A means tracks 1 and 3.
// The shift limits it to projects of at most 32 tracks.
uint32_t Mask(ProjektInfo* p, uint32_t flag) {
  uint32_t m = 0;
  for (int i = 0; i < TrackCount(p); i++) m |= (GetTrack(p, i)->si_Mix.mt_Flags & flag) ? 1u << i : 0;
  return m;
}

TEST_F(ButtonsTest, MuteAndSoloDecideWhatIsAudible) {
  ProjektInfo* vip = Vip();
  // Unlinks the tracks so that a button acts on its own strip and not on a gang partner.
  for (int i = 0; i < 8; i++) GetTrack(vip, i)->si_Mix.mt_Flags &= ~MT_LINK;
  Open(vip);
  // The steps build on each other, so their order matters. With no solo, audible is whatever is
  // not muted: 0x02 muted leaves 0xFD. With a solo, only soloed tracks are audible, muted or not,
  // which is why track 1 is in 0x0A. Shift makes the pressed button the only one set: mute 0x02
  // becomes 0x40, not 0x42.
  const struct {
    const char* what;
    bool solo, on, shift;
    int strip;
    uint32_t muted, soloed, audible;
  } steps[] = {
      {"mute 1", false, true, false, 1, 0x02, 0x00, 0xFD},
      {"solo 3", true, true, false, 3, 0x02, 0x08, 0x08},
      {"a soloed muted track plays", true, true, false, 1, 0x02, 0x0A, 0x0A},
      {"Shift-solo leaves one soloed", true, true, true, 5, 0x02, 0x20, 0x20},
      {"the last solo off", true, false, false, 5, 0x02, 0x00, 0xFD},
      {"Shift-mute leaves one muted", false, true, true, 6, 0x40, 0x00, 0xBF},
      {"unmute", false, false, false, 6, 0x00, 0x00, 0xFF},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    Surface().shift = s.shift;
    TheMixerDlg->OnButton(s.solo ? kStripIds[s.strip].solo : kStripIds[s.strip].mute, s.on);
    EXPECT_EQ(Mask(vip, MT_MUTE), s.muted);
    EXPECT_EQ(Mask(vip, MT_SOLO), s.soloed);
    EXPECT_EQ(Mask(vip, MT_AUDIBLE), s.audible);
    for (int k = 0; k < 8; k++) {
      EXPECT_EQ(TheMixerDlg->Checked(kStripIds[k].mute), ((s.muted >> k) & 1) != 0) << k;
      EXPECT_EQ(TheMixerDlg->Checked(kStripIds[k].solo), ((s.soloed >> k) & 1) != 0) << k;
    }
  }
}

TEST_F(ButtonsTest, AGangedPairTogglesTogether) {
  ProjektInfo* vip = Vip();
  for (int i = 0; i < 8; i++) GetTrack(vip, i)->si_Mix.mt_Flags &= ~MT_LINK;
  Open(vip);
  // This button links strips 2 and 3, bits 0x0C; from here a click on either reaches both.
  TheMixerDlg->OnButton(366, true);
  EXPECT_EQ(Mask(vip, MT_LINK), 0x0Cu);
  EXPECT_TRUE(TheMixerDlg->Checked(366));
  TheMixerDlg->OnButton(kStripIds[3].mute, true);
  EXPECT_EQ(Mask(vip, MT_MUTE), 0x0Cu);
  EXPECT_TRUE(TheMixerDlg->Checked(kStripIds[2].mute));
  TheMixerDlg->OnButton(kStripIds[2].autoRead, true);
  EXPECT_EQ(Mask(vip, MT_AUTOREAD), 0x0Cu);
  // Both curves of the pair show; switched off, they stay.
  EXPECT_TRUE(GetTrack(vip, 2)->si_TrackFlags & TRK_SHOWVOLUME);
  EXPECT_TRUE(GetTrack(vip, 3)->si_Buttons[HB_VOLUME].hb_Flags & HB_PRESSED);
  TheMixerDlg->OnButton(kStripIds[2].autoRead, false);
  EXPECT_TRUE(GetTrack(vip, 2)->si_TrackFlags & TRK_SHOWVOLUME);
  // Once unlinked, the pair keeps its shared state, and unmuting strip 3 leaves strip 2 muted:
  // 0x0C becomes 0x04.
  TheMixerDlg->OnButton(366, false);
  TheMixerDlg->OnButton(kStripIds[3].mute, false);
  EXPECT_EQ(Mask(vip, MT_MUTE), 0x04u);
}

TEST_F(ButtonsTest, ResetsPairAndCentreMonoAndStereoTracks) {
  // The effect depends on the track type: what one-channel tracks get from Stereo, hard left and
  // right pans in linked pairs, stereo tracks get from Mono. Pan knobs at 0, 100 and 200 match
  // pans of -32768, 0 and 32768.
  const struct {
    const char* what;
    int type;
    bool stereoReset;
    int32_t pans[4];
    bool linked;
    int knobs[2];
  } rows[] = {
      {"Stereo on one-channel tracks", 2, true, {-32768, 32768, -32768, 32768}, true, {0, 200}},
      {"Mono on one-channel tracks", 2, false, {0, 0, 0, 0}, false, {100, 100}},
      {"Mono on stereo tracks", 6, false, {-32768, 32768, -32768, 32768}, true, {0, 200}},
      {"Stereo on stereo tracks", 6, true, {0, 0, 0, 0}, false, {100, 100}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    ProjektInfo* vip = CreateNewVIP(r.type);
    ASSERT_EQ(TrackCount(vip), 4);
    Open(vip);
    // Moves the tracks off their defaults, so that the checks of volume, mute, solo, echo and EQ
    // prove the reset acted.
    for (int i = 0; i < 4; i++) {
      SampleInfo* t = GetTrack(vip, i);
      t->si_Volume = -1000;
      t->si_Mix.mt_Flags |= MT_MUTE | MT_SOLO;
      SetEchoDelay(&t->si_Mix.mt_Echo, 0.5);
      t->si_Mix.mt_EQ[1].eqb_Level = 6;
    }
    SetValue(C(1047), 80);
    SetValue(C(437), 20);
    CurrentMixMaster->mm_Flags ^= MM_STEREO;
    TheMixerDlg->OnButton(r.stereoReset ? kIdResetStereo : kIdResetMono, true);
    EXPECT_EQ((CurrentMixMaster->mm_Flags & MM_STEREO) != 0, r.stereoReset);
    EXPECT_EQ(TheMixerDlg->Checked(kIdMasterLink), r.stereoReset);
    for (int i = 0; i < 4; i++) {
      SampleInfo* t = GetTrack(vip, i);
      EXPECT_EQ(t->si_Pan, r.pans[i]) << i;
      EXPECT_EQ(t->si_Volume, 32767) << i;
      EXPECT_EQ((t->si_Mix.mt_Flags & MT_LINK) != 0, r.linked) << i;
      EXPECT_EQ(t->si_Mix.mt_Flags & (MT_MUTE | MT_SOLO), 0u);
      EXPECT_EQ(t->si_Mix.mt_Echo.echo_Decay, 0);
      EXPECT_EQ(t->si_Mix.mt_Echo.echo_Buffer, nullptr);
      EXPECT_EQ(t->si_Mix.mt_EQ[1].eqb_Level, 0.0f);
    }
    // Four tracks fill only half the strips, but the unused ones must show the reset values too.
    for (int s = 0; s < 8; s++) {
      EXPECT_EQ(C(kStripIds[s].pan)->m_Value, r.knobs[s % 2]) << s;
      EXPECT_EQ(C(kStripIds[s].pan)->m_Default, r.knobs[s % 2]) << s;
      EXPECT_EQ(C(kStripIds[s].fader)->m_Value, 90);
      EXPECT_EQ(C(kStripIds[s].echo)->m_Value, 0);
      EXPECT_EQ(C(kStripIds[s].mid)->m_Value, 100);
    }
    EXPECT_EQ(C(kIdMasterFaderR)->m_Value, 90);
    EXPECT_EQ(C(kIdWidth)->m_Value, 100);
    EXPECT_EQ(C(kIdMasterThreshold)->m_Value, 33);
    DeleteAllProjekts();
  }
}

TEST_F(ButtonsTest, StripBanksAndTheirCaptions) {
  ProjektInfo* vip = CreateNewVIP(3, 20);
  ASSERT_EQ(TrackCount(vip), 20);
  Open(vip);
  EXPECT_EQ(TheMixerDlg->scroll.max, 19);
  // With 8 strips for 20 tracks the last start is 20 - 8 = 12, although the scroll range ends at
  // 19: a page right from 10 stops at 12, a page left from 5 at 0. Dragging the thumb does not
  // move the bank; only releasing it does.
  const struct {
    int code, from, thumb, to;
  } rows[] = {{SB_RIGHT, 0, 0, 12},     {SB_PAGERIGHT, 10, 0, 12}, {SB_PAGELEFT, 5, 0, 0},
              {SB_LINERIGHT, 12, 0, 12}, {SB_LINELEFT, 3, 0, 2},   {SB_THUMBPOSITION, 0, 7, 7},
              {SB_LEFT, 9, 0, 0},        {SB_THUMBTRACK, 4, 9, 4}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.code);
    vip->pi_MixerStartTrack = r.from;
    MixerSetMixerProjekt(vip);
    Open(vip);
    TheMixerDlg->OnHScroll(r.code, r.thumb);
    EXPECT_EQ(vip->pi_MixerStartTrack, r.to);
    EXPECT_EQ(TheMixerDlg->scroll.pos, r.to);
    EXPECT_EQ(MixStrips[0], &GetTrack(vip, r.to)->si_Mix);
  }
  // Comes from the drag in the last row: thumb 9, told as 10 counting from 1, while the start
  // stays at 4.
  EXPECT_EQ(ui->LastStatus(0), "StartTrack 10");

  ProjektInfo* five = CreateNewVIP(3, 5);
  Open(five);
  TheMixerDlg->OnHScroll(SB_RIGHT, 0);
  // Five tracks fit in one bank, so scrolling right stays at 0 instead of going to 5 - 8. Strips 5
  // to 7 show placeholder captions, and strip 5 is checked to sit on a scratch record.
  EXPECT_EQ(five->pi_MixerStartTrack, 0);
  for (int k = 5; k < 8; k++) EXPECT_EQ(TheMixerDlg->Text(kStripIds[k].name), "T " + std::to_string(k));
  EXPECT_EQ(MixStrips[5], &ScratchStrips[5]);
}

TEST_F(ButtonsTest, AuxOutputAgainstItsReturnPlayAndCards) {
  ProjektInfo* vip = Vip();
  vip->pi_CardMode = VIPCARDS_SINGLE;
  Open(vip);
  uint32_t& f = CurrentMixMaster->mm_Flags;
  f |= MM_AUX1RETURN;
  UpdateMixerButtons();
  TheMixerDlg->OnButton(kIdAux1Out, true);
  // Switching the output on clears the return and raises the send with it.
  EXPECT_EQ(f & (MM_AUX1RETURN | MM_AUX1OUT | MM_AUX1SEND), MM_AUX1OUT | MM_AUX1SEND);
  EXPECT_FALSE(TheMixerDlg->Checked(kIdAux1F));
  TheMixerDlg->OnButton(kIdAux1Out, false);
  EXPECT_EQ(f & (MM_AUX1OUT | MM_AUX1SEND), 0u);

  // While playing the click has no effect; against a return it is undone.
  IsPlaying = 1;
  TheMixerDlg->OnButton(kIdAux2Out, true);
  EXPECT_EQ(f & (MM_AUX2OUT | MM_AUX2SEND), 0u);
  EXPECT_FALSE(TheMixerDlg->Checked(kIdAux2Out));
  f |= MM_AUX2RETURN;
  TheMixerDlg->OnButton(kIdAux2Out, true);
  EXPECT_EQ(f & (MM_AUX2OUT | MM_AUX2RETURN), MM_AUX2RETURN);
  EXPECT_FALSE(TheMixerDlg->Checked(kIdAux2Out));
  // IsPlaying is global; left set, the multi-card check below would pass for the wrong reason.
  IsPlaying = 0;

  vip->pi_CardMode = VIPCARDS_MULTI;
  TheMixerDlg->OnButton(kIdAux1Out, true);
  EXPECT_EQ(f & MM_AUX1OUT, 0u);
}

TEST_F(ButtonsTest, WithoutAProjectOnlyTheMasterFlagsChange) {
  // With no project the strips sit on scratch records. The mix level click must leave level 0
  // checked, play must not start, and the reset must not touch the scratch flags.
  Open(nullptr);
  const uint32_t before = ScratchStrips[0].mt_Flags;
  TheMixerDlg->OnButton(kIdMasterLink, true);
  TheMixerDlg->OnButton(kIdMuteAux, true);
  TheMixerDlg->OnButton(kIdMuteFx, true);
  TheMixerDlg->OnButton(kMixLevelIds[2], true);
  TheMixerDlg->OnHScroll(SB_RIGHT, 0);
  TheMixerDlg->OnButton(kIdPlayStop, true);
  EXPECT_EQ(CurrentMixMaster->mm_Flags & (MM_STEREO | MM_AUXMUTE | MM_FXBYPASS), MM_STEREO | MM_AUXMUTE | MM_FXBYPASS);
  EXPECT_TRUE(TheMixerDlg->Checked(kMixLevelIds[0]));
  EXPECT_EQ(IsPlaying, 0);
  TheMixerDlg->OnButton(kIdResetStereo, true);
  EXPECT_EQ(ScratchStrips[0].mt_Flags, before);
  EXPECT_TRUE(CurrentMixMaster->mm_Flags & MM_STEREO);
}

}  // namespace
