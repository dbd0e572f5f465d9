#include "mixer/automation.h"

#include <cstring>

#include "model/base/pools.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"

namespace {

// Links a point after every point at the same or an earlier position.
void LinkPoint(AutomationSlot& slot, PlayListEntry* e) {
  PlayListEntry* at = LastEntry<PlayListEntry>(&slot.as_Points.list);
  while (at && at->ple_Position > e->ple_Position) at = PrevEntry(at);
  InsertNode(&slot.as_Points.list, e, at);
  slot.as_Points.count++;
}

// A copy of a point at a new position.
void CopyPoint(AutomationSlot& slot, const PlayListEntry* from, int32_t position) {
  PlayListEntry* e = CreatePlayListEntry("RUBBBAND", __LINE__);
  if (!e) return;
  e->ple_Position = e->ple_EndPosition = position;
  e->ple_StartSample = e->ple_EndSample = position;
  e->ple_LevelHigh = from->ple_LevelHigh;
  e->ple_Flags = from->ple_Flags;
  e->ple_PointFactor = from->ple_PointFactor;
  LinkPoint(slot, e);
}

}  // namespace

PlayListEntry* MixerInsertAutomationPoint(SampleInfo* t, int32_t position, int32_t value,
                                          uint32_t flags, int n, int force) {
  if (!t || n < 0 || n >= kAutomationSlots) return nullptr;
  AutomationSlot& slot = t->si_Automation[n];
  if (!force) {
    const bool shown = n == 0   ? (t->si_TrackFlags & TRK_SHOWVOLUME) != 0
                       : n == 1 ? (t->si_TrackFlags & TRK_SHOWPAN) != 0
                                : (slot.as_Flags & AS_SHOWN) != 0;
    if (!shown) return nullptr;
  }
  PlayListEntry* e = CreatePlayListEntry("RUBBBAND", __LINE__);
  if (!e) return nullptr;
  e->ple_Position = e->ple_EndPosition = position;
  e->ple_LevelHigh = value;
  e->ple_Flags = flags;
  e->ple_PointFactor = n == 0 ? (value + 32768.1) / (t->si_Volume + 32768.1)
                              : static_cast<double>(value) + t->si_Pan;
  LinkPoint(slot, e);
  return e;
}

void MixerCopyAutomationSpan(ProjektInfo* src, ProjektInfo* dst, int32_t from, int32_t to,
                             int firstSource, int firstTarget, int count) {
  SampleInfo* s = GetTrack(src, firstSource);
  SampleInfo* t = GetTrack(dst, firstTarget);
  for (int i = 0; i < count && s && t; i++, s = NextEntry(s), t = NextEntry(t)) {
    for (int k = 0; k < kAutomationSlots; k++) {
      AutomationSlot& a = s->si_Automation[k];
      for (auto* pt = FirstEntry<PlayListEntry>(&a.as_Points.list); pt; pt = NextEntry(pt))
        if (pt->ple_Position >= from && pt->ple_Position <= to)
          CopyPoint(t->si_Automation[k], pt, pt->ple_Position - from);
      t->si_Automation[k].as_Flags = a.as_Flags;
      t->si_Automation[k].as_ParamId = a.as_ParamId;
    }
    t->si_Volume = s->si_Volume;
    t->si_Pan = s->si_Pan;
    t->si_TrackFlags = s->si_TrackFlags;
    std::memcpy(t->si_Label, s->si_Label, sizeof t->si_Label);
  }
}

void MixerShiftAutomation(ProjektInfo* p, int32_t a, int32_t b, AutomationEdit edit) {
  if (!p || p->pi_Kind != PROJEKT_VIRTUAL) return;
  if (edit != AutomationEdit::Remove && edit != AutomationEdit::Insert && edit != AutomationEdit::Extract)
    return;
  const int64_t span = static_cast<int64_t>(b) - a;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    for (AutomationSlot& slot : t->si_Automation)
      for (auto* pt = FirstEntry<PlayListEntry>(&slot.as_Points.list); pt; pt = NextEntry(pt)) {
        int64_t pos = pt->ple_Position;
        switch (edit) {
          case AutomationEdit::Remove:
            pos = pos > b ? pos - span : (pos > a ? a : pos);
            break;
          case AutomationEdit::Insert:
            pos = pos > a ? pos + span : pos;
            break;
          case AutomationEdit::Extract:
            pos = pos < a ? 0 : (pos > b ? p->pi_Size : pos - a);
            break;
        }
        pt->ple_Position = pt->ple_EndPosition = static_cast<int32_t>(pos);
      }
}
