// What the console's faders and knobs write, show and link, and the channel
// dialogs a right click opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "effects/dynamics_table.h"
#include "engine/playunit.h"
#include "mixer/fader_law.h"
#include "mixer/services/channel_dialogs.h"
#include "mixer/services/echo_dialog.h"
#include "tests/mixer/console_fixture.h"

namespace {

using DispatchTest = ConsoleTest;

// Counts the reports of one control, to show that a linked change is reported once and does not
// bounce back.
int Count(const std::vector<RecordingSurface::Report>& reports, int id) {
  int n = 0;
  for (const auto& r : reports) n += r.id == id;
  return n;
}

// Fills the records first and opens the window on them afterwards. Each strip and each kind of
// control gets a value of its own, so a control reading the wrong record or the neighbouring strip
// shows up.
TEST_F(DispatchTest, EveryControlOpensAtItsRecordsValue) {
  ProjektInfo* vip = Vip();
  // The strips have to point at this project's records before the loop writes through them.
  MixerSetMixerProjekt(vip);
  for (int s = 0; s < 8; s++) {
    MixTrack* m = MixStrips[s];
    m->mt_Aux1Send = static_cast<float>((10 + s) * 0.01);
    m->mt_Aux2Send = static_cast<float>((20 + s) * 0.01);
    SetEchoDelay(&m->mt_Echo, (30 + s) * 0.01);
    m->mt_Dynamics.dyn_Ratio = static_cast<float>((40 + s) * 0.05 + 1);
    // Equalizer knobs stand at 100 for no change and go 0.2 per step. The middle band of strip 3
    // is (63 - 100) * 0.2, or -7.4, and has to come back as 63.
    for (int b = 0; b < 3; b++) m->mt_EQ[b].eqb_Level = static_cast<float>((50 + 10 * b + s - 100) * 0.2);
    m->mt_Pan = static_cast<float>((120 + s) * 0.01);
    m->mt_FaderPos = static_cast<float>(60 + s);
    // Volume and pan live in the track as well as in the strip's record, so both are given the
    // same position.
    GetTrack(vip, s)->si_Pan = PanKnobToWord(120 + s);
    GetTrack(vip, s)->si_Volume = FaderToVolume(60 + s);
  }
  MixMaster* mm = CurrentMixMaster;
  mm->mm_Width = 140;
  for (int b = 0; b < 3; b++) mm->mm_EQ[b].eqb_Level = static_cast<float>((110 + 10 * b - 100) * 0.2);
  // The threshold is about -0.3 per step, so 44 steps give -13.2. The ratio is 1 plus 0.05 per
  // step, so 1.35 is knob value 7.
  mm->mm_Dynamics.dyn_Thres = static_cast<float>(-44 * 0.3000030000300003);
  mm->mm_Dynamics.dyn_Ratio = static_cast<float>(7 * 0.05 + 1);
  mm->mm_Aux1Return = 0.53f;
  mm->mm_Aux2Return = 1.47f;
  mm->mm_FaderL = 70;
  mm->mm_FaderR = 80;
  Open(vip);
  for (int s = 0; s < 8; s++) {
    SCOPED_TRACE(s);
    const StripIds& ids = kStripIds[s];
    EXPECT_EQ(C(ids.aux1)->m_Value, 10 + s);
    EXPECT_EQ(C(ids.aux2)->m_Value, 20 + s);
    EXPECT_EQ(C(ids.echo)->m_Value, 30 + s);
    EXPECT_EQ(C(ids.comp)->m_Value, 40 + s);
    EXPECT_EQ(C(ids.low)->m_Value, 50 + s);
    EXPECT_EQ(C(ids.mid)->m_Value, 60 + s);
    EXPECT_EQ(C(ids.high)->m_Value, 70 + s);
    EXPECT_EQ(C(ids.pan)->m_Value, 120 + s);
    // The fader shows the track's own volume.
    EXPECT_EQ(C(ids.fader)->m_Value, 60 + s);
  }
  const struct {
    int id, value;
  } master[] = {{1000, 140}, {1001, 110}, {1003, 120}, {1002, 130}, {1004, 44},
                {1005, 7},   {1007, 53},  {1006, 147}, {439, 70},   {440, 80}};
  // The master's band knobs are not in order of id: 1003 is the middle band and 1002 the high one.
  for (const auto& m : master) EXPECT_EQ(C(m.id)->m_Value, m.value) << m.id;
  // Opening only shows the records. A report here would write them back.
  EXPECT_TRUE(Surface().reports.empty());
}

TEST_F(DispatchTest, ValuesWriteTheirRecordsAndLabels) {
  Open(Vip());
  // Pan labels name the side that gets quieter and by how much: at 170 the left keeps 2 - 1.7 =
  // 0.3, about -10 dB. Sends and returns are factors in hundredths, so 50 is -6.0 dB and 200 is
  // 6.0 dB. Several knobs show a word in place of a number at their neutral position.
  const struct {
    int id, value, label;
    const char* text;
  } rows[] = {
      {1024, 0, 386, "r:off"},   {1024, 30, 386, "r:-10"}, {1024, 100, 386, "Pan"}, {1024, 170, 386, "l:-10"},
      {1024, 200, 386, "l:off"}, {1008, 0, 375, "off"},    {1008, 100, 375, "0.0"}, {1008, 200, 375, "6.0"},
      {1011, 50, 376, "-6.0"},   {1033, 0, 395, "-20.0"},  {1033, 100, 395, "Hi"},  {1033, 200, 395, "20.0"},
      {1032, 100, 396, "Mid"},   {1034, 100, 397, "Lo"},   {1061, 110, 406, "2.0"}, {1047, 0, 409, "Echo"},
      {1047, 50, 409, "-6.0"},   {1048, 0, 415, "Comp"},   {1048, 40, 415, "3.0"},  {424, 90, 386, "0.0"},
      {432, 50, 386, "-20.0"},   {1000, 140, 351, "140"},  {439, 100, 351, "3.0"},  {1001, 50, 357, "-10.0"},
      {1004, 100, 361, "-30.0"}, {1005, 20, 360, "2.0"},   {1007, 0, 370, "off"},   {1006, 200, 371, "6.0"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    SetValue(C(r.id), r.value);
    // The text is checked straight after each change because controls share labels. Pan and
    // faders, for example, write to 386 in turn.
    EXPECT_EQ(TheMixerDlg->Text(r.label), r.text);
  }
  // The records hold the last value the table set for each control, here pan at 200.
  EXPECT_FLOAT_EQ(MixStrips[0]->mt_Pan, 2.0f);
  EXPECT_EQ(GetTrack(MixerProjekt(), 0)->si_Pan, 32768);
  EXPECT_FLOAT_EQ(MixStrips[1]->mt_Aux2Send, 0.5f);
  EXPECT_FLOAT_EQ(MixStrips[7]->mt_EQ[0].eqb_Level, 2.0f);
  // Half of 16384, the full decay. A decay above zero also needs a ring buffer, which is released
  // when the knob goes back to 0.
  EXPECT_EQ(MixStrips[0]->mt_Echo.echo_Decay, 8192);
  EXPECT_NE(MixStrips[0]->mt_Echo.echo_Buffer, nullptr);
  SetValue(C(1047), 0);
  EXPECT_EQ(MixStrips[0]->mt_Echo.echo_Buffer, nullptr);
  EXPECT_EQ(GetTrack(MixerProjekt(), 1)->si_Volume, FaderToVolume(50));
  EXPECT_FLOAT_EQ(CurrentMixMaster->mm_Dynamics.dyn_Ratio, 2.0f);
  // Fader value 100 is 3 dB, a gain of 10 to the power 3/20.
  EXPECT_NEAR(CurrentMixMaster->mm_GainL, std::pow(10.0, 0.15), 1e-5);
}

TEST_F(DispatchTest, GangedPairsFollowOnceAndOnlyMouseChanges) {
  Open(Vip());
  MixStrips[0]->mt_Flags |= MT_LINK;
  MixStrips[1]->mt_Flags |= MT_LINK;
  MixerControl* pan = C(1024);
  // Set directly so that nothing is reported or passed on before the click.
  pan->m_Value = 31;
  Surface().reports.clear();
  KnobButtonDown(pan, 0, 0);  // 31 -> 30
  // Pan is mirrored between the two strips: 200 - 30 is 170.
  EXPECT_EQ(C(1025)->m_Value, 170);
  EXPECT_EQ(Count(Surface().reports, 1025), 1);
  EXPECT_EQ(Count(Surface().reports, 1024), 1);
  // A program change is never passed on.
  SetValue(pan, 80);
  EXPECT_EQ(C(1025)->m_Value, 170);

  // The compressors show equal values, EQ, echo and faders keep their difference.
  C(1048)->m_Value = 10, C(1050)->m_Value = 60;
  KnobButtonDown(C(1048), 30, 0);
  // The partner takes the value itself, so its 60 is replaced by 11.
  EXPECT_EQ(C(1050)->m_Value, 11);
  C(1033)->m_Value = 100, C(1036)->m_Value = 120;
  KnobButtonDown(C(1033), 30, 0);
  EXPECT_EQ(C(1036)->m_Value, 121);
  C(1047)->m_Value = 50, C(1049)->m_Value = 30;
  KnobButtonDown(C(1047), 0, 0);
  EXPECT_EQ(C(1049)->m_Value, 29);
  C(424)->m_Value = 90, C(432)->m_Value = 80;
  FaderButtonDown(C(424), 5, 0);
  FaderMouseMove(C(424), 5, -10);
  // The click raises the fader to 91 and the drag of 10 pixels to 101. The partner follows by the
  // same 11 steps, from 80 to 91.
  EXPECT_EQ(C(432)->m_Value, 91);
  // Unganged pairs and the master faders without the master link move alone.
  C(1026)->m_Value = 50;
  KnobButtonDown(C(1026), 30, 0);
  // A mirrored move would have put it at 149, so 200 shows that nothing was passed on.
  EXPECT_EQ(C(1027)->m_Value, 200);
  C(440)->m_Value = 90;
  FaderButtonDown(C(439), 5, 0);
  EXPECT_EQ(C(440)->m_Value, 90);
  // The master pair has a link flag of its own, separate from the strips' flags.
  CurrentMixMaster->mm_Flags |= MM_STEREO;
  FaderButtonDown(C(439), 5, 0);
  EXPECT_EQ(C(440)->m_Value, 91);
}

TEST_F(DispatchTest, StripsOfAPhysicalProjectOrOfAutomationBeingReadWriteNoTrack) {
  ProjektInfo* phys = MakePhysical("p", 2, 1000);
  Open(phys);
  SampleInfo* t = GetTrack(phys, 0);
  const int32_t volume = t->si_Volume, pan = t->si_Pan;
  const float position = t->si_Mix.mt_FaderPos;
  // The knob, the label and the strip's record still follow; only the track is left alone.
  SetValue(C(424), 40);
  SetValue(C(1024), 150);
  EXPECT_EQ(C(424)->m_Value, 40);
  EXPECT_EQ(TheMixerDlg->Text(386), "l:-6");
  EXPECT_EQ(t->si_Volume, volume);
  EXPECT_EQ(t->si_Mix.mt_FaderPos, position);
  EXPECT_EQ(t->si_Pan, pan);
  EXPECT_FLOAT_EQ(MixStrips[0]->mt_Pan, 1.5f);

  ProjektInfo* vip = Vip();
  Open(vip);
  SampleInfo* v = GetTrack(vip, 2);
  v->si_Mix.mt_Flags |= MT_AUTOREAD;
  const int32_t before = v->si_Volume, beforePan = v->si_Pan;
  // The guard needs both the read flag and a running playback. The flag stays set below, yet once
  // playback has stopped the same call writes the track.
  IsPlaying = 1;
  SetValue(C(433), 40);
  SetValue(C(1026), 150);
  IsPlaying = 0;
  EXPECT_EQ(v->si_Volume, before);
  EXPECT_EQ(v->si_Pan, beforePan);
  // The control already stands at 40, so the write must not depend on the value having changed.
  SetValue(C(433), 40);
  EXPECT_EQ(v->si_Volume, FaderToVolume(40));
  EXPECT_FLOAT_EQ(v->si_Mix.mt_FaderPos, 40.0f);
}

// Every value a control can stand at is written and shown again unchanged,
// however often the window is reopened on its records. The controls move
// together, each to a value of its own, so that a control writing another's
// record shows too; each meets every value of its range on the way.
TEST_F(DispatchTest, EveryValueComesBackFromItsRecordsRoundAfterRound) {
  Open(Vip());
  std::vector<int> ids;
  for (int id = 1000; id < 1072; id++) ids.push_back(id);
  for (int id : {424, 432, 433, 434, 435, 436, 437, 438, 439, 440}) ids.push_back(id);
  int most = 0;
  // The loop has to run as long as the widest range, so that controls with a shorter one wrap
  // round and still meet each of their values.
  for (int id : ids) most = std::max<int>(most, C(id)->m_Max);
  std::vector<int> values(ids.size());
  std::string wrong;
  // Stops once enough failures are collected to keep the message readable.
  for (int step = 0; step <= most && wrong.size() < 1000; step++) {
    for (size_t i = 0; i < ids.size(); i++) {
      // The offset of 37 per control keeps neighbours apart. Control 1001 starts at 37 and, with a
      // range of 0 to 200, reaches 0 again at step 164.
      values[i] = (step + 37 * static_cast<int>(i)) % (C(ids[i])->m_Max + 1);
      SetValue(C(ids[i]), values[i]);
    }
    for (int round = 1; round <= 3; round++) {
      // The values are not set again between rounds, so a loss in each round trip would add up and
      // show.
      ReopenMixerWindow();
      for (size_t i = 0; i < ids.size(); i++)
        if (C(ids[i])->m_Value != values[i])
          wrong += "reopening " + std::to_string(round) + ": control " + std::to_string(ids[i]) + " at " +
                   std::to_string(values[i]) + " came back as " + std::to_string(C(ids[i])->m_Value) + "\n";
    }
  }
  EXPECT_EQ(wrong, "");
}

// Stands in for the echo dialog: writes the chosen percentage into both records, or into one when
// there is no partner, and answers Ok or Cancel as told. The records it was given are kept for
// comparison.
struct EchoAnswer final : MixerEchoDialog {
  int percent = 75;
  bool ok = true;
  int runs = 0;
  EchoRecord* seen[2] = {};
  bool RunMixerEchoDialog(EchoRecord* a, EchoRecord* b) override {
    runs++;
    seen[0] = a, seen[1] = b;
    for (EchoRecord* e : {a, b})
      if (e) {
        e->echo_Delay = 120;
        // The division cuts the fraction: 7 percent is 1146.88 and becomes 1146. Read back that is
        // 6.99 percent, which has to be rounded to show 7 again.
        e->echo_Decay = percent * 16384 / 100;
        SetEchoDelay(e, e->echo_Decay / 16384.0);
      }
    return ok;
  }
};

TEST_F(DispatchTest, EchoDialogOfAGangedStrip) {
  EchoAnswer dialog;
  Open(Vip());
  // Without the dialog a right click keeps the value.
  SetValue(C(1047), 50);
  KnobRightButtonDown(C(1047));
  EXPECT_EQ(C(1047)->m_Value, 50);
  EXPECT_EQ(MixStrips[0]->mt_Echo.echo_Decay, 8192);

  Service<MixerEchoDialog>::Install(&dialog);
  MixStrips[0]->mt_Flags |= MT_LINK;
  MixStrips[1]->mt_Flags |= MT_LINK;
  // A program change, so the partner knob moves alone and the pair starts 20 apart.
  SetValue(C(1049), 30);
  KnobRightButtonDown(C(1047));
  EXPECT_EQ(dialog.seen[0], &MixStrips[0]->mt_Echo);
  EXPECT_EQ(dialog.seen[1], &MixStrips[1]->mt_Echo);
  EXPECT_EQ(C(1047)->m_Value, 75);
  // The dialog wrote 75 into both records, but the clicked knob rose by 25 and the partner keeps
  // its distance: 30 + 25 is 55. Its record is then rewritten to match.
  EXPECT_EQ(C(1049)->m_Value, 55);
  EXPECT_EQ(MixStrips[0]->mt_Echo.echo_Delay, 120);
  EXPECT_EQ(MixStrips[1]->mt_Echo.echo_Decay, static_cast<int32_t>(0.55 * 16384));

  // Every percentage comes back as itself, not one lower.
  MixStrips[0]->mt_Flags &= ~MT_LINK;
  for (int percent : {1, 7, 80, 99, 200}) {
    dialog.percent = percent;
    KnobRightButtonDown(C(1047));
    EXPECT_EQ(C(1047)->m_Value, percent);
  }

  // Cancel puts both records back with rings of their own.
  MixStrips[0]->mt_Flags |= MT_LINK;
  // Program changes are not passed on, so the two knobs can be set apart although the strips are
  // ganged.
  SetValue(C(1047), 40);
  SetValue(C(1049), 20);
  // Copies the settings only for comparison. The buffer pointer in the copy is not used, as the
  // ring may be replaced in the meantime.
  const EchoRecord before = MixStrips[0]->mt_Echo;
  dialog.ok = false;
  dialog.percent = 90;
  KnobRightButtonDown(C(1047));
  EXPECT_EQ(C(1047)->m_Value, 40);
  EXPECT_EQ(C(1049)->m_Value, 20);
  EXPECT_EQ(MixStrips[0]->mt_Echo.echo_Decay, before.echo_Decay);
  EXPECT_EQ(MixStrips[0]->mt_Echo.echo_Delay, before.echo_Delay);
  EXPECT_NE(MixStrips[0]->mt_Echo.echo_Buffer, nullptr);
  // Each record releases its own ring, so a shared one would be freed through one strip while the
  // other still used it.
  EXPECT_NE(MixStrips[0]->mt_Echo.echo_Buffer, MixStrips[1]->mt_Echo.echo_Buffer);
}

// A dialog as the interface has it: settings into the record, the partner a
// copy with a table of its own; it rebuilds the tables it is given.
struct DynamicsAnswer final : MixerChannelDialogs {
  bool ok = true;
  int runs = 0;
  bool RunMixerStripEQDialog(ProjektInfo*, MixTrack* s, MixTrack* partner) override {
    runs++;
    for (MixTrack* m : {s, partner})
      if (m) m->mt_EQ[2].eqb_Level = 10.0f;
    return ok;
  }
  bool RunMixerMasterEQDialog(ProjektInfo*, MixMaster* m) override {
    runs++;
    m->mm_EQ[0].eqb_Level = -4.0f;
    return ok;
  }
  bool RunMixerDynamicsDialog(ProjektInfo*, DynamicsRecord* d, DynamicsRecord* partner) override {
    runs++;
    for (DynamicsRecord* r : {d, partner})
      if (r) {
        // The old table is released before the settings change and a new one is built after them,
        // so that it matches the new ratio and threshold.
        FreeDynamicsBuffers(r);
        r->dyn_Ratio = 3.0f;
        r->dyn_Thres = -21.0f;
        r->dyn_Distortion = 30;
        SetupDynamics(r);
      }
    return ok;
  }
};

TEST_F(DispatchTest, DynamicsDialogGivesEachRecordItsOwnTable) {
  DynamicsAnswer dialog;
  Service<MixerChannelDialogs>::Install(&dialog);
  Open(Vip());
  MixStrips[2]->mt_Flags |= MT_LINK;
  MixStrips[3]->mt_Flags |= MT_LINK;
  KnobRightButtonDown(C(1052));
  // A ratio of 3 is (3 - 1) / 0.05, or 40 steps. The partner's knob shows the same.
  EXPECT_EQ(C(1052)->m_Value, 40);
  EXPECT_EQ(C(1063)->m_Value, 40);
  const DynamicsRecord& a = MixStrips[2]->mt_Dynamics;
  const DynamicsRecord& b = MixStrips[3]->mt_Dynamics;
  EXPECT_FLOAT_EQ(b.dyn_Ratio, 3.0f);
  EXPECT_FLOAT_EQ(b.dyn_Thres, -21.0f);
  ASSERT_NE(a.dyn_DistTable, nullptr);
  ASSERT_NE(b.dyn_DistTable, nullptr);
  // Two records pointing at one table would both free it.
  EXPECT_NE(a.dyn_DistTable, b.dyn_DistTable);

  // Cancel: the settings come back, the tables the records hold now stay.
  SetValue(C(1052), 0);
  const float thres = a.dyn_Thres;
  dialog.ok = false;
  KnobRightButtonDown(C(1052));
  EXPECT_EQ(C(1052)->m_Value, 0);
  // Knob value 0 means ratio 1. The dialog had already put 3 into the record, so this shows that
  // Cancel restored it.
  EXPECT_FLOAT_EQ(a.dyn_Ratio, 1.0f);
  EXPECT_FLOAT_EQ(a.dyn_Thres, thres);
  EXPECT_NE(a.dyn_DistTable, b.dyn_DistTable);
  // Both records and their tables go with the project (the sanitizer
  // reports a table freed twice).
}

TEST_F(DispatchTest, EqualizerDialogsSetTheKnobsOrPutTheBandsBack) {
  DynamicsAnswer dialog;
  Open(Vip());
  // Without the dialogs a right click re-applies the knob.
  SetValue(C(1033), 120);
  KnobRightButtonDown(C(1033));
  EXPECT_EQ(C(1033)->m_Value, 120);
  Service<MixerChannelDialogs>::Install(&dialog);
  MixStrips[0]->mt_Flags |= MT_LINK;
  KnobRightButtonDown(C(1033));
  EXPECT_EQ(C(1033)->m_Value, 150);
  EXPECT_EQ(C(1036)->m_Value, 150);
  KnobRightButtonDown(C(1001));
  EXPECT_EQ(C(1001)->m_Value, 80);
  dialog.ok = false;
  // Only the clicked strip's knob is changed. The dialog then writes 10 into both records, and
  // Cancel has to return the first to 2.0 and leave the partner at the 10.0 it had before.
  SetValue(C(1033), 110);
  KnobRightButtonDown(C(1033));
  EXPECT_FLOAT_EQ(MixStrips[0]->mt_EQ[2].eqb_Level, 2.0f);
  EXPECT_FLOAT_EQ(MixStrips[1]->mt_EQ[2].eqb_Level, 10.0f);
  EXPECT_EQ(C(1033)->m_Value, 110);
}

TEST_F(DispatchTest, MixChangesMarkTheVip) {
  ProjektInfo* vip = Vip();
  Open(vip);
  vip->pi_Changes = 0;
  // The count is cleared before each action, so a mouse move, a button and a program change are
  // each shown to mark the project by themselves.
  FaderButtonDown(C(424), 5, 0);
  EXPECT_GT(vip->pi_Changes, 0);
  vip->pi_Changes = 0;
  TheMixerDlg->OnButton(kStripIds[3].mute, true);
  EXPECT_GT(vip->pi_Changes, 0);
  vip->pi_Changes = 0;
  SetValue(C(1000), 140);
  EXPECT_GT(vip->pi_Changes, 0);
  // Opening shows the records and changes nothing.
  vip->pi_Changes = 0;
  ReopenMixerWindow();
  EXPECT_EQ(vip->pi_Changes, 0);
}

}  // namespace
