// What each fader and knob of the console writes, its label, its linked
// partner, and the channel dialogs a right click opens.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "effects/eq.h"
#include "engine/playunit.h"
#include "mixer/console.h"
#include "mixer/fader_law.h"
#include "mixer/services/channel_dialogs.h"
#include "mixer/services/echo_dialog.h"
#include "mixer/strips.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "view/headers.h"
#include "view/redraw.h"
#include "view/services/track_headers.h"
#include "mixer/automation.h"

namespace {

std::string Format1(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

bool IsVip(const ProjektInfo* p) { return p && p->pi_Kind == PROJEKT_VIRTUAL; }

// The track a strip shows in a VIP, with its index; null when none.
SampleInfo* StripTrack(int strip, int* index) {
  // The index is written before the range test, so it means something to the caller only when the
  // returned track is not null. Outside a VIP it is not written at all.
  ProjektInfo* p = MixerProjekt();
  if (!IsVip(p)) return nullptr;
  *index = p->pi_MixerStartTrack + strip;
  return *index >= 0 && *index < TrackCount(p) ? GetTrack(p, *index) : nullptr;
}

// Automation that plays a strip's track is not overwritten by its controls.
bool WritesTrack(const MixTrack& m) { return !(IsPlaying && (m.mt_Flags & MT_AUTOREAD)); }

// A half-open range in the first view section: the end channel itself does not count as visible.
bool Visible(const ProjektInfo* p, int index) {
  return index >= p->pi_VisibleStartChannels[0] && index < p->pi_VisibleEndChannels[0];
}

// Clearing the low bit picks the even strip of the pair, so strips 4 and 5 both go by the flag of
// strip 4.
bool PairLinked(int strip) { return (MixStrips[strip & ~1]->mt_Flags & MT_LINK) != 0; }

// --- channel dialogs

int32_t RunStripEchoDialog(MixerConsole* c, int strip) {
  MixerControl* knob = c->Control(kStripIds[strip].echo);
  ProjektInfo* p = MixerProjekt();
  if (!p || !HasMixerEchoDialog()) return knob->m_Value;
  MixTrack* s = MixStrips[strip];
  MixTrack* partner = (s->mt_Flags & MT_LINK) ? MixStrips[strip ^ 1] : nullptr;
  // The copies carry the ring pointer of this moment. On Cancel, restore frees the ring the record
  // has by then, so the old pointer must not come back with the settings; it is nulled before
  // SetEchoDelay sets the delay again.
  const EchoRecord saved = s->mt_Echo;
  const EchoRecord savedPartner = partner ? partner->mt_Echo : EchoRecord{};
  if (RunMixerEchoDialog(&s->mt_Echo, partner ? &partner->mt_Echo : nullptr)) {
    // Moving the knob reports to OnControl with previous -1, which writes the delay and the label
    // but does not touch the partner.
    SetValue(knob, EchoKnobOf(s->mt_Echo));
  } else {
    auto restore = [](EchoRecord* record, const EchoRecord& copy) {
      SetEchoDelay(record, 0.0);  // its ring freed
      *record = copy;
      record->echo_Buffer = nullptr;
      record->echo_BufferBytes = 0;
      // echo_Decay counts 16384 for 1.0, so a stored 8192 is handed on as 0.5.
      SetEchoDelay(record, copy.echo_Decay / 16384.0);
    };
    restore(&s->mt_Echo, saved);
    if (partner) restore(&partner->mt_Echo, savedPartner);
  }
  return EchoKnobOf(s->mt_Echo);
}

// The settings of a dynamics record without its table: each record keeps a
// table of its own, built by SetupDynamics.
void CopyDynamicsSettings(DynamicsRecord* to, const DynamicsRecord& from) {
  int16_t* table = to->dyn_DistTable;
  *to = from;
  to->dyn_DistTable = table;
  SetupDynamics(to);
}

int32_t RunStripDynamicsDialog(MixerConsole* c, int strip) {
  MixerControl* knob = c->Control(kStripIds[strip].comp);
  ProjektInfo* p = MixerProjekt();
  if (!p || !HasMixerChannelDialogs()) return knob->m_Value;
  MixTrack* s = MixStrips[strip];
  MixTrack* partner = (s->mt_Flags & MT_LINK) ? MixStrips[strip ^ 1] : nullptr;
  const DynamicsRecord saved = s->mt_Dynamics;
  const DynamicsRecord savedPartner = partner ? partner->mt_Dynamics : DynamicsRecord{};
  if (RunMixerDynamicsDialog(p, &s->mt_Dynamics, partner ? &partner->mt_Dynamics : nullptr)) {
    // The report of SetValue writes dyn_Ratio again as v * 0.05 + 1, so the dialog's ratio ends on
    // a step of the knob: position 60 gives 4.0.
    const int32_t v = RatioKnobOf(s->mt_Dynamics.dyn_Ratio);
    SetValue(knob, v);
    if (partner) {
      // The partner's table is its own: a copied pointer would be freed twice.
      FreeDynamicsBuffers(&partner->mt_Dynamics);
      CopyDynamicsSettings(&partner->mt_Dynamics, s->mt_Dynamics);
      SetValue(c->Control(kStripIds[strip ^ 1].comp), v);
    }
  } else {
    // The tables the records hold now stay theirs; the dialog may have
    // freed the ones the copies name.
    CopyDynamicsSettings(&s->mt_Dynamics, saved);
    if (partner) CopyDynamicsSettings(&partner->mt_Dynamics, savedPartner);
  }
  return RatioKnobOf(s->mt_Dynamics.dyn_Ratio);
}

// OnControl calls this after it has found a project and installed dialogs, so neither is tested
// here.
void RunMasterDynamicsDialog(MixerConsole* c) {
  ProjektInfo* p = MixerProjekt();
  DynamicsRecord* d = &CurrentMixMaster->mm_Dynamics;
  const DynamicsRecord saved = *d;
  if (RunMixerDynamicsDialog(p, d, nullptr))
    SetValue(c->Control(kIdMasterRatio), RatioKnobOf(d->dyn_Ratio));
  else
    CopyDynamicsSettings(d, saved);
}

struct EqCopy {
  EQBand bands[3];
  EQFilterState left[3];
};
EqCopy CopyEq(const MixTrack& m) {
  EqCopy e;
  // mt_EQState holds two states per band, at 2 * b and 2 * b + 1. The first is copied, and
  // RestoreEq writes it to both places.
  for (int b = 0; b < 3; b++) e.bands[b] = m.mt_EQ[b], e.left[b] = m.mt_EQState[2 * b];
  return e;
}
void RestoreEq(MixTrack* m, const EqCopy& e) {
  for (int b = 0; b < 3; b++) m->mt_EQ[b] = e.bands[b], m->mt_EQState[2 * b] = m->mt_EQState[2 * b + 1] = e.left[b];
}

// Each SetValue reports back to OnControl, which derives the band's level from the knob,
// recalculates the filter and renews the label. Setting the knobs is how the levels of one strip
// reach its partner.
void SetEqKnobs(MixerConsole* c, int strip, const EQBand* bands) {
  SetValue(c->Control(kStripIds[strip].low), EqKnobOf(bands[0].eqb_Level));
  SetValue(c->Control(kStripIds[strip].mid), EqKnobOf(bands[1].eqb_Level));
  SetValue(c->Control(kStripIds[strip].high), EqKnobOf(bands[2].eqb_Level));
}

void RunStripEQDialog(MixerConsole* c, int strip) {
  ProjektInfo* p = MixerProjekt();
  MixTrack* s = MixStrips[strip];
  MixTrack* partner = (s->mt_Flags & MT_LINK) ? MixStrips[strip ^ 1] : nullptr;
  const EqCopy saved = CopyEq(*s);
  const EqCopy savedPartner = partner ? CopyEq(*partner) : EqCopy{};
  if (RunMixerStripEQDialog(p, s, partner)) {
    const EqCopy now = CopyEq(*s);
    SetEqKnobs(c, strip, now.bands);
    if (partner) SetEqKnobs(c, strip ^ 1, now.bands);
  } else {
    RestoreEq(s, saved);
    if (partner) RestoreEq(partner, savedPartner);
  }
}

void RunMasterEQDialog(MixerConsole* c) {
  ProjektInfo* p = MixerProjekt();
  MixMaster* m = CurrentMixMaster;
  EQBand bands[3];
  EQFilterState states[3];
  // The dialog is given the master record itself, so Cancel depends on these copies. Levels and
  // filter states go back together and stay matched without a new calculation.
  for (int b = 0; b < 3; b++) bands[b] = m->mm_EQ[b], states[b] = m->mm_EQState[b];
  if (RunMixerMasterEQDialog(p, m)) {
    SetValue(c->Control(kIdMasterLow), EqKnobOf(m->mm_EQ[0].eqb_Level));
    SetValue(c->Control(kIdMasterMid), EqKnobOf(m->mm_EQ[1].eqb_Level));
    SetValue(c->Control(kIdMasterHigh), EqKnobOf(m->mm_EQ[2].eqb_Level));
  } else {
    for (int b = 0; b < 3; b++) m->mm_EQ[b] = bands[b], m->mm_EQState[b] = states[b];
  }
}

}  // namespace

// --- texts

std::string ShowSendLevelText(int value) {
  // Zero is caught first because its logarithm is minus infinity. 100 is unity and gives 0.0, 50
  // gives -6.0 and 200 gives 6.0.
  return value == 0 ? "off" : Format1(20 * std::log10(value * 0.01));
}

// Shows how far the weaker side is lowered, the other staying at full level: 50 gives "r:-6" and
// 150 gives "l:-6". The ends are caught first, since their logarithm has no finite value.
std::string ShowPanText(int value) {
  char buf[32];
  if (value == 100) return "Pan";
  if (value < 100) {
    if (value == 0) return "r:off";
    std::snprintf(buf, sizeof buf, "r:%.0f", 20 * std::log10(value * 0.01));
  } else {
    if (value == 200) return "l:off";
    std::snprintf(buf, sizeof buf, "l:%.0f", 20 * std::log10((200 - value) * 0.01));
  }
  return buf;
}

std::string ShowFaderLevelText(double position) { return Format1(FaderLevelDb(position)); }

// --- writers

void SetTrackVolume(ProjektInfo* p, SampleInfo* t, int index, int32_t word) {
  const bool visible = Visible(p, index);
  if (visible) DrawAutomationCurve(p, t, 0);
  // The old word is kept because rescaling curve 0 needs both the old and the new one. The curve
  // is drawn once before the change and once after the rescale, so the two calls belong together.
  const int32_t old = t->si_Volume;
  t->si_Volume = word;
  FormatVolumeText(p, t);
  if (visible) {
    RedrawHeaderSlider(p, &t->si_VolumeSlider, word, 0);
    mixer::RescaleAutomationCurve(t, old, word, 0);
    DrawAutomationCurve(p, t, 0);
  }
}

void SetTrackPan(ProjektInfo* p, SampleInfo* t, int32_t word, int index) {
  // Curve 1 is drawn and rescaled for a stereo track in view, whereas the header slider below
  // needs just the track in view.
  const bool curve = Visible(p, index) && t->si_Channels == 2;
  if (curve) DrawAutomationCurve(p, t, 1);
  const int32_t old = t->si_Pan;
  t->si_Pan = word;
  FormatPanText(p, t);
  if (Visible(p, index)) RedrawHeaderSlider(p, &t->si_PanSlider, word, 0);
  if (curve) {
    mixer::RescaleAutomationCurve(t, old, word, 1);
    DrawAutomationCurve(p, t, 1);
  }
}

void SetStripFader(int strip, double position) {
  // Position 90 is 0 dB: the gain becomes 1.0 and the volume word 32767. The gain and the word are
  // derived separately from the same position and have to be stored together.
  const float level = FaderLevelDb(position);
  const float gain = static_cast<float>(std::pow(10.0, level * 0.05));
  const int32_t word = FaderToVolume(position);
  int index = 0;
  SampleInfo* t = StripTrack(strip, &index);
  // Without a VIP track, or while its automation is being played, the position, gain and volume
  // are all left as they are.
  if (!t || !WritesTrack(t->si_Mix)) return;
  t->si_Mix.mt_FaderPos = static_cast<float>(position);
  t->si_Mix.mt_Gain = gain;
  SetTrackVolume(MixerProjekt(), t, index, word);
}

void SetStripPan(int strip, double value) {
  // Unlike the fader, the pan goes into the strip's record before the track is looked up, so it is
  // stored even when no track takes it.
  MixStrips[strip]->mt_Pan = static_cast<float>(value * 0.01);
  int index = 0;
  SampleInfo* t = StripTrack(strip, &index);
  if (!t || !WritesTrack(t->si_Mix)) return;
  // The word comes from the track's own mt_Pan, so the value written above arrives here only if
  // MixStrips[strip] is that track's record. Knob 100 gives 1.0 and word 0; knob 150 gives 1.5 and
  // word 16384.
  SetTrackPan(MixerProjekt(), t, SaturateToInt(std::trunc((t->si_Mix.mt_Pan - 1.0) * 32768)), index);
}

void SetStripAuxSend(int which, int strip, double value) {
  (which ? MixStrips[strip]->mt_Aux2Send : MixStrips[strip]->mt_Aux1Send) = static_cast<float>(value * 0.01);
}

void MixerConsole::ShowPairLabels() {
  static const char* const kBandNames[3] = {"Lo", "Mid", "Hi"};
  for (int pair = 0; pair < 4; pair++) {
    const PairIds& ids = kPairIds[pair];
    // Two strips share one set of labels. Here the even strip supplies the texts, while OnControl
    // shows the strip that reported last.
    const MixTrack& m = *MixStrips[2 * pair];
    SetText(ids.aux1Label, ShowSendLevelText(std::clamp(PercentKnobOf(m.mt_Aux1Send), 0, 200)));
    SetText(ids.aux2Label, ShowSendLevelText(std::clamp(PercentKnobOf(m.mt_Aux2Send), 0, 200)));
    const int echo = std::clamp(EchoKnobOf(m.mt_Echo), 0, 200);
    SetText(ids.echoLabel, echo == 0 ? "Echo" : Format1(20 * std::log10(echo * 0.01)));
    const float ratio = m.mt_Dynamics.dyn_Ratio;
    SetText(ids.compLabel, ratio == 1.0f ? "Comp" : Format1(ratio));
    const int bands[3] = {ids.lowLabel, ids.midLabel, ids.highLabel};
    for (int b = 0; b < 3; b++)
      SetText(bands[b], m.mt_EQ[b].eqb_Level == 0.0f ? kBandNames[b] : Format1(m.mt_EQ[b].eqb_Level));
    SetText(ids.panLabel, ShowPanText(std::clamp(PercentKnobOf(m.mt_Pan), 0, 200)));
  }
}

// --- the report

void MixerConsole::OnControl(int id, int v, int previous, int rightClick) {
  // StepBy and SetValue report -1, so the moves this method makes on other controls come back as
  // not the user's and are not linked on. They also carry no right click and cannot open a dialog
  // again.
  const bool user = previous != -1;
  MixerControl* control = Control(id);
  if (!control) return;
  if (surface) surface->Reported(id, v, previous, rightClick);
  NoteMixChange();
  for (int s = 0; s < 8; s++) {
    const StripIds& ids = kStripIds[s];
    const PairIds& pair = kPairIds[s / 2];
    MixTrack* m = MixStrips[s];
    const bool link = user && PairLinked(s);
    const int other = s ^ 1;
    if (id == ids.aux1 || id == ids.aux2) {
      SetStripAuxSend(id == ids.aux2, s, v);
      SetText(id == ids.aux2 ? pair.aux2Label : pair.aux1Label, ShowSendLevelText(v));
      return;
    }
    if (id == ids.echo) {
      // The dialog's result replaces v, so the lines below write it and the linked step uses the
      // change made in the dialog.
      if (rightClick) v = RunStripEchoDialog(this, s);
      SetEchoDelay(&m->mt_Echo, v * 0.01);
      SetText(pair.echoLabel, v == 0 ? "Echo" : Format1(20 * std::log10(v * 0.01)));
      // The partner moves by the same difference, which keeps an offset between the two strips
      // until one reaches the end of its range. The ratio below is copied as it is instead.
      if (link) StepBy(Control(kStripIds[other].echo), v - previous);
      return;
    }
    if (id == ids.comp) {
      if (rightClick) v = RunStripDynamicsDialog(this, s);
      // The knob's 0..200 becomes a ratio of 1 to 11. SetupDynamics has to follow, as the record's
      // table is built from its settings.
      m->mt_Dynamics.dyn_Ratio = static_cast<float>(v * 0.05 + 1);
      SetupDynamics(&m->mt_Dynamics);
      SetText(pair.compLabel, m->mt_Dynamics.dyn_Ratio == 1.0f ? "Comp" : Format1(m->mt_Dynamics.dyn_Ratio));
      if (link) SetValue(Control(kStripIds[other].comp), v);
      return;
    }
    const int bandIds[3] = {ids.low, ids.mid, ids.high};
    for (int b = 0; b < 3; b++)
      if (id == bandIds[b]) {
        // The dialog path sets the knobs itself and must return here: v still holds the level from
        // before the dialog and would overwrite the new one.
        if (rightClick && MixerProjekt() && HasMixerChannelDialogs()) {
          RunStripEQDialog(this, s);
          return;
        }
        // 0.2 dB per step around the centre, so 0..200 covers -20 to 20 dB. Position 100 gives
        // exactly 0, which the label test below relies on to show the band's name.
        m->mt_EQ[b].eqb_Level = static_cast<float>((v - 100) * 0.2);
        CalcStripEQ(m, nullptr);
        static const char* const kNames[3] = {"Lo", "Mid", "Hi"};
        const int labels[3] = {pair.lowLabel, pair.midLabel, pair.highLabel};
        SetText(labels[b], m->mt_EQ[b].eqb_Level == 0.0f ? kNames[b] : Format1(m->mt_EQ[b].eqb_Level));
        if (link) {
          const int partnerIds[3] = {kStripIds[other].low, kStripIds[other].mid, kStripIds[other].high};
          StepBy(Control(partnerIds[b]), v - previous);
        }
        return;
      }
    if (id == ids.pan) {
      SetStripPan(s, v);
      SetText(pair.panLabel, ShowPanText(v));
      // The partner is set to the mirrored position: a pan of 130 puts it at 70, and the centre
      // stays at 100.
      if (link) SetValue(Control(kStripIds[other].pan), 200 - v);
      return;
    }
    if (id == ids.fader) {
      SetStripFader(s, v);
      // The pair's pan label doubles as the level display and keeps the fader's dB until a pan
      // text is written again.
      SetText(pair.panLabel, ShowFaderLevelText(v));
      if (link) StepBy(Control(kStripIds[other].fader), v - previous);
      return;
    }
  }
  MixMaster* mm = CurrentMixMaster;
  // When no dialog can open, a right click goes on as an ordinary report and writes the value the
  // control already has.
  const bool dialogs = rightClick && MixerProjekt() && HasMixerChannelDialogs();
  switch (id) {
    case kIdWidth:
      mm->mm_Width = v;
      SetText(kIdMasterLabel, std::to_string(v));
      return;
    case kIdMasterLow:
    case kIdMasterMid:
    case kIdMasterHigh: {
      if (dialogs) {
        RunMasterEQDialog(this);
        return;
      }
      const int b = id == kIdMasterLow ? 0 : id == kIdMasterMid ? 1 : 2;
      mm->mm_EQ[b].eqb_Level = static_cast<float>((v - 100) * 0.2);
      CalcMasterEQ(mm, nullptr);
      SetText(357 + b, Format1(mm->mm_EQ[b].eqb_Level));
      return;
    }
    case kIdMasterThreshold:
    case kIdMasterRatio:
      if (dialogs) {
        RunMasterDynamicsDialog(this);
        // RunMasterDynamicsDialog moves just the ratio knob, so the threshold knob is brought in
        // line here, after OK as well as after Cancel.
        SetValue(Control(kIdMasterThreshold), ThresholdKnobOf(mm->mm_Dynamics.dyn_Thres));
        return;
      }
      if (id == kIdMasterThreshold) {
        // About 0.3 dB per step downwards: 0 gives no threshold reduction, 100 gives -30.0 and 200
        // gives -60.0 on the label.
        mm->mm_Dynamics.dyn_Thres = static_cast<float>(-v * 0.3000030000300003);
        SetupDynamics(&mm->mm_Dynamics);
        SetText(361, Format1(mm->mm_Dynamics.dyn_Thres));
      } else {
        mm->mm_Dynamics.dyn_Ratio = static_cast<float>(v * 0.05 + 1);
        SetupDynamics(&mm->mm_Dynamics);
        SetText(360, Format1(mm->mm_Dynamics.dyn_Ratio));
      }
      return;
    case kIdAux1Return:
      mm->mm_Aux1Return = static_cast<float>(v * 0.01);
      mm->mm_Aux1ReturnDb = static_cast<float>(20 * std::log10(mm->mm_Aux1Return));
      SetText(370, ShowSendLevelText(v));
      return;
    case kIdAux2Return:
      mm->mm_Aux2Return = static_cast<float>(v * 0.01);
      mm->mm_Aux2ReturnDb = static_cast<float>(20 * std::log10(mm->mm_Aux2Return));
      SetText(371, ShowSendLevelText(v));
      return;
    case kIdMasterFaderL:
    case kIdMasterFaderR: {
      const float level = FaderLevelDb(v);
      const float gain = static_cast<float>(std::pow(10.0, level * 0.05));
      if (id == kIdMasterFaderL) mm->mm_GainL = gain, mm->mm_FaderL = static_cast<float>(v);
      else mm->mm_GainR = gain, mm->mm_FaderR = static_cast<float>(v);
      SetText(kIdMasterLabel, Format1(level));
      // The two master faders are tied by MM_STEREO, not by the strips' MT_LINK. The other side
      // moves by the difference, so a balance between them is kept.
      if (user && (mm->mm_Flags & MM_STEREO))
        StepBy(Control(id == kIdMasterFaderL ? kIdMasterFaderR : kIdMasterFaderL), v - previous);
      return;
    }
    default:
      return;
  }
}
