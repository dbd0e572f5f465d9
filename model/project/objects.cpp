#include "model/project/objects.h"

#include "model/base/pools.h"
#include "model/project/projekt.h"
#include "model/project/viewsection.h"
#include "model/services/engine.h"
#include "model/store/sample.h"
#include "platform/ui/messages.h"

void InsertObjectSorted(PlayListEntry* o, SampleInfo* t) {
  PlayListEntry* at = LastEntry<PlayListEntry>(&t->si_Objects.list);
  while (at && at->ple_Position > o->ple_Position) at = PrevEntry(at);
  InsertNode(&t->si_Objects.list, o, at);
  t->si_Objects.count++;
}

void CopyTrackObjects(SampleInfo* src, SampleInfo* dst, int32_t start, int32_t end) {
  if (!src || !dst) return;
  for (auto* o = FirstEntry<PlayListEntry>(&src->si_Objects.list); o; o = NextEntry(o)) {
    if (o->ple_EndPosition < start || o->ple_Position > end) continue;
    PlayListEntry* c = CreatePlayListEntry("BLOCK", __LINE__);
    if (!c) return;
    ListNode links = *c;
    *c = *o;
    static_cast<ListNode&>(*c) = links;
    LockSample(c->ple_Sample);
    InsertObjectSorted(c, dst);
  }
}

void DeleteObject(SampleInfo* t, PlayListEntry* o) {
  if (!t || !o) return;
  RemoveNode(o);
  t->si_Objects.count--;
  UnLockSample(o->ple_Sample);
  FreePlayListEntry(o);
}

namespace {

void SelectSpan(ProjektInfo* p, int32_t start, int32_t end, PlayListEntry* e) {
  RangeInfo r = p->pi_RangeInfo;
  r.ri_Left = start;
  r.ri_Right = end;
  SampleInfo* first = GetTrack(p, 0);
  if ((p->pi_FullHeightRange || start == end) && first) {
    r.ri_Upper = first->si_Max;
    r.ri_Lower = first->si_Min;
  } else {
    r.ri_Upper = e->ple_LevelHigh;
    r.ri_Lower = e->ple_LevelLow;
  }
  ResolveChannels(p, &r);
  SetRangeInfo(p, &p->pi_RangeInfo, &r, 1);
  RestartPlayback(p);
  CurrentProjekt = p;
}

}  // namespace

void SelectEntryRange(ProjektInfo* p, PlayListEntry* e) {
  if (!p || !e) return;
  SelectSpan(p, e->ple_StartSample, e->ple_EndSample, e);
  p->pi_CurrentRange = e;
}

void SelectCursorEntry(ProjektInfo* p, PlayListEntry* e) {
  if (!p || !e) return;
  SelectSpan(p, e->ple_StartSample, e->ple_StartSample, e);
  p->pi_CurrentCursor = e;
}

int MsgNoRangeMarked() {
  MessageBoxId(61266, MB_OK);
  return 0;
}
