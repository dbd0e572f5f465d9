#include "mixer/automation_play.h"

#include <algorithm>

#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "mixer/automation.h"
#include "mixer/console.h"
#include "mixer/fader_law.h"
#include "mixer/services/control.h"
#include "mixer/state.h"
#include "mixer/strips.h"
#include "model/base/list.h"
#include "model/base/pools.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"

uint32_t& AutomationLinkFlags = TheMixerState.automationLinkFlags;
int32_t& LastWritePos = TheMixerState.lastWritePos;

namespace {

bool IsVip(const ProjektInfo* p) { return p && p->pi_Kind == PROJEKT_VIRTUAL; }

AutomationSlot& Slot(SampleInfo* t, int n) { return t->si_Automation[n]; }

// A run of playback raises the VIP's change counter once for what it wrote.
void NoteWritten(ProjektInfo* p) {
  if (TheMixerState.changeRaisedFor == p) return;
  TheMixerState.changeRaisedFor = p;
  p->pi_Changes++;
}

// The points in (from, to]: the stretch the last buffer played over.
void DeletePointsAfter(SampleInfo* t, int n, int32_t from, int32_t to) {
  AutomationSlot& slot = Slot(t, n);
  for (auto* e = FirstEntry<PlayListEntry>(&slot.as_Points.list); e;) {
    PlayListEntry* next = NextEntry(e);
    if (e->ple_Position > from && e->ple_Position <= to) {
      RemoveNode(e);
      slot.as_Points.count--;
      slot.as_Edits++;
      FreePlayListEntry(e);
    }
    e = next;
  }
}

bool Within(int32_t x, int32_t lo, int32_t hi) { return x >= lo && x <= hi; }

// The fader and pan knob of a shown strip in the open console.
MixerControl* StripFader(int strip) {
  return TheMixerDlg && strip >= 0 && strip < 8 ? TheMixerDlg->Control(kStripIds[strip].fader) : nullptr;
}
MixerControl* StripPanKnob(int strip) {
  return TheMixerDlg && strip >= 0 && strip < 8 ? TheMixerDlg->Control(kStripIds[strip].pan) : nullptr;
}

// A shown strip whose track reads automation: its fader and pan knob, and
// when it is ganged the partner track and the partner strip's controls.
struct ReadingStrip {
  SampleInfo* track = nullptr;
  SampleInfo* partner = nullptr;
  MixerControl* fader = nullptr;
  MixerControl* knob = nullptr;
  MixerControl* partnerFader = nullptr;
  MixerControl* partnerKnob = nullptr;
  // The user holds this strip's control or, ganged, the partner's.
  bool HoldsFader() const { return HeldStripFader == fader || (partnerFader && HeldStripFader == partnerFader); }
  bool HoldsKnob() const { return HeldMixerKnob == knob || (partnerKnob && HeldMixerKnob == partnerKnob); }
};

template <typename F>
void ForEachReadingStrip(ProjektInfo* p, F f) {
  const int32_t count = TrackCount(p);
  for (int i = 0; i < 8; i++) {
    const int32_t index = p->pi_MixerStartTrack + i;
    if (index < 0 || index >= count) break;
    ReadingStrip s;
    s.track = GetTrack(p, index);
    if (!(s.track->si_Mix.mt_Flags & MT_AUTOREAD)) continue;
    const bool odd = index % 2 != 0;
    SampleInfo* even = odd ? GetTrack(p, index - 1) : s.track;
    const bool ganged = even && (even->si_Mix.mt_Flags & MT_LINK);
    const int partnerStrip = odd ? i - 1 : i + 1;
    const int32_t partnerIndex = odd ? index - 1 : index + 1;
    if (ganged && partnerIndex >= 0 && partnerIndex < count) s.partner = GetTrack(p, partnerIndex);
    if (ganged && partnerStrip >= 0 && partnerStrip < 8) {
      s.partnerFader = StripFader(partnerStrip);
      s.partnerKnob = StripPanKnob(partnerStrip);
    }
    s.fader = StripFader(i);
    s.knob = StripPanKnob(i);
    f(s);
  }
}

bool HasPointAt(SampleInfo* t, int n, int32_t x) {
  const PlayListEntry* e = CurvePointAfter(t, n, x - 1);
  return e && e->ple_Position == x;
}

// What a curve holds: the pan curve the negated pan word (+32768 is full
// left), the others 16-bit values.
int32_t HoldToCurve(int curve, int32_t value) { return std::clamp<int32_t>(value, -32768, curve == 1 ? 32768 : 32767); }

}  // namespace

void RemoveRedundantAutomationPoint(SampleInfo* t, PlayListEntry* e, int n) {
  if (!t || !e || n < 0 || n >= kAutomationSlots) return;
  PlayListEntry* before = PrevEntry(e);
  PlayListEntry* first = before ? PrevEntry(before) : nullptr;
  if (!first) return;
  if (before->ple_LevelHigh != e->ple_LevelHigh || first->ple_LevelHigh != e->ple_LevelHigh) return;
  AutomationSlot& slot = Slot(t, n);
  RemoveNode(before);
  slot.as_Points.count--;
  slot.as_Edits++;
  FreePlayListEntry(before);
}

bool WriteAutomationPoint(PlayUnit* unit, ProjektInfo* p, SampleInfo* t, int32_t value, int32_t p0, int32_t p1,
                          int n, bool wrapped) {
  if (!unit || !IsVip(p) || !t || !IsCurveActive(t, n)) return false;
  const int64_t b = unit->pu_SamplesPerBuffer;
  // A busy machine may hand buffers back late or several at once, so an
  // advance of up to the whole ring is still the stretch just played. A
  // position that went back is a wrap only when play says it restarted its
  // loop: a late buffer or a locate deletes nothing.
  const int64_t advance = int64_t{p1} - p0;
  if (wrapped) {
    const int32_t start = unit->pu_WindowStart;
    if (!(PlaySpeed > 0.5) || !Within(p1, start, unit->pu_WindowEnd)) return false;
    DeletePointsAfter(t, n, start - 1, p1);
    if (PlayListEntry* e = MixerInsertAutomationPoint(t, start, value, 0, n, 0))
      RemoveRedundantAutomationPoint(t, e, n);
  } else if (advance >= 0 && advance <= b * (kMaxPlayBuffers + 1)) {
    DeletePointsAfter(t, n, p0, p1);
  } else {
    return false;
  }
  PlayListEntry* e = MixerInsertAutomationPoint(t, p1, value, 0, n, 0);
  if (!e) return false;
  RemoveRedundantAutomationPoint(t, e, n);
  NoteWritten(p);
  return true;
}

void FollowAutomation(PlayUnit* unit, int32_t x) {
  if (!unit || !TheMixerDlg || x < 0) return;
  ProjektInfo* p = unit->pu_Projekt;
  if (!IsVip(p) || MixerProjekt() != p) return;
  ForEachReadingStrip(p, [&](const ReadingStrip& s) {
    if (s.fader && !s.HoldsFader() && (s.track->si_TrackFlags & TRK_SHOWVOLUME))
      ShowValue(s.fader, VolumeToFader(EvalVolumeCurve(p, s.track, x)));
    if (s.knob && !s.HoldsKnob() && (s.track->si_TrackFlags & TRK_SHOWPAN))
      ShowValue(s.knob, std::clamp<int32_t>(PanValueToPercent(EvalPanCurve(p, s.track, x)), 0, kKnobMax));
  });
  LastWritePos = x;
}

void WriteHeldAutomation(PlayUnit* unit, int32_t from, int32_t to, bool wrapped) {
  if (!unit || !TheMixerDlg || to <= from || (!HeldStripFader && !HeldMixerKnob)) return;
  ProjektInfo* p = unit->pu_Projekt;
  if (!IsVip(p) || MixerProjekt() != p) return;
  auto write = [&](SampleInfo* t, int32_t value, int n) {
    if (!t || !IsCurveActive(t, n)) return;
    // Before the hold the stretch up to `from` played the curve as it was;
    // a point there keeps it so.
    if (!wrapped && !HasPointAt(t, n, from))
      if (PlayListEntry* e = MixerInsertAutomationPoint(t, from, EvalCurve(p, t, from, n), 0, n, 0))
        RemoveRedundantAutomationPoint(t, e, n);
    WriteAutomationPoint(unit, p, t, value, from, to, n, wrapped);
  };
  ForEachReadingStrip(p, [&](const ReadingStrip& s) {
    if (s.fader && HeldStripFader == s.fader && (s.track->si_TrackFlags & TRK_SHOWVOLUME)) {
      write(s.track, FaderToVolume(s.fader->m_Value), 0);
      if (s.partner && s.partnerFader) write(s.partner, FaderToVolume(s.partnerFader->m_Value), 0);
    }
    if (s.knob && HeldMixerKnob == s.knob && (s.track->si_TrackFlags & TRK_SHOWPAN)) {
      write(s.track, PanPercentToValue(s.knob->m_Value), 1);
      if (s.partner && s.partnerKnob) write(s.partner, PanPercentToValue(s.partnerKnob->m_Value), 1);
    }
  });
}

void MixerResetAutomationSendState(ProjektInfo* p) {
  TheMixerState.changeRaisedFor = nullptr;
  if (!IsVip(p)) return;
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t))
    for (int n = 2; n < kAutomationSlots; n++) Slot(t, n).as_LastSent = GetCurveAnchor(t, n);
}

void MixerSendAutomationValues(ProjektInfo* p, int32_t position, int32_t ms) {
  if (!(AutomationLinkFlags & AUTOLINK_SEND) || !IsVip(p)) return;
  bool changed = false;
  for (SampleInfo* t = GetTrack(p, 0); t && !changed; t = NextEntry(t))
    for (int n = 2; n < kAutomationSlots && !changed; n++)
      changed = IsCurveActive(t, n) && EvalCurve(p, t, position, n) != Slot(t, n).as_LastSent;
  if (!changed) return;
  CmSendTime(ms);
  int32_t i = 0;
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t), i++) {
    const int32_t channels = t->si_Channels == 2 ? 2 : 1;
    for (int n = 2; n < kAutomationSlots; n++) {
      if (!IsCurveActive(t, n)) continue;
      AutomationSlot& slot = Slot(t, n);
      const int32_t c = EvalCurve(p, t, position, n);
      if (c == slot.as_LastSent) continue;
      slot.as_LastSent = c;
      CmSendParameter(i * channels, slot.as_ParamId, c + 32768);
      if (channels == 2) CmSendParameter(i * 2 + 1, slot.as_ParamId, c + 32768);
    }
  }
}

void MixerReceiveAutomationValue(int32_t track, int32_t paramId, int32_t value, int32_t time, int32_t previousTime) {
  if (!(AutomationLinkFlags & AUTOLINK_RECEIVE)) return;
  ProjektInfo* p = CurrentProjekt;
  if (!IsVip(p) || track < 0 || track >= TrackCount(p)) return;
  if (!Within(time, 0, p->pi_Size) || !Within(previousTime, 0, p->pi_Size)) return;
  SampleInfo* t = GetTrack(p, track);
  for (int n = 0; n < kAutomationSlots; n++)
    if (Slot(t, n).as_ParamId == paramId) {
      PlayUnit* unit = GetMasterPlayUnit(p);
      // A peer's time that went back inside the play window is the only sign
      // of its loop that reaches us.
      bool wrapped = false;
      if (unit && time < previousTime) {
        const int64_t start = unit->pu_WindowStart, end = unit->pu_WindowEnd;
        wrapped = previousTime >= start && previousTime <= end + unit->pu_SamplesPerBuffer && time >= start &&
                  time <= end;
      }
      WriteAutomationPoint(unit, p, t, HoldToCurve(n, value), previousTime, time, n, wrapped);
      return;
    }
}
