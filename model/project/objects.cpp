/*
 * Keeps the objects of a track in position order, copies them whole or cut to a span, and turns a
 * range, cursor or object into the project's selection. Each object record holds one use of its
 * sample, taken when the record is copied and dropped when the object is deleted. Linking and
 * unlinking also adjust the track's object count, which has to match the list.
 */
#include "model/project/objects.h"

#include <algorithm>

#include "model/base/pools.h"
#include "model/project/projekt.h"
#include "model/project/viewsection.h"
#include "model/services/engine.h"
#include "model/services/video.h"
#include "model/store/sample.h"
#include "platform/ui/messages.h"

void InsertObjectSorted(PlayListEntry* o, SampleInfo* t) {
  // Searches from the tail, so adding in ascending order stops at once; at ends null when every
  // object starts later.
  PlayListEntry* at = LastEntry<PlayListEntry>(&t->si_Objects.list);
  while (at && at->ple_Position > o->ple_Position) at = PrevEntry(at);
  InsertNode(&t->si_Objects.list, o, at);
  t->si_Objects.count++;
}

PlayListEntry* CopyObjectRecord(const PlayListEntry* o) {
  PlayListEntry* c = CreatePlayListEntry("BLOCK", __LINE__);
  if (!c) return nullptr;
  // The whole-record assignment would overwrite the new record's links with those of o, so they
  // are saved and put back.
  ListNode links = *c;
  *c = *o;
  static_cast<ListNode&>(*c) = links;
  LockSample(c->ple_Sample);
  return c;
}

PlayListEntry* CopyObjectPart(SampleInfo* /*source*/, SampleInfo* target, PlayListEntry* o,
                              PlayListEntry* insertAfter, int32_t start, int32_t end) {
  if (!target || !o) return nullptr;
  // 64-bit, since end may be INT32_MAX and a negative start would overflow the difference.
  const int64_t span = int64_t{end} - start;
  int64_t position = int64_t{o->ple_Position} - start;
  int64_t endPosition = int64_t{o->ple_EndPosition} - start;
  int64_t head = 0;
  // An object at 100 to 500 cut to 200 to 400 starts at -100 here: head becomes 100 and position
  // 0. Its end, 300, passes the span of 200, so tail becomes 100.
  if (position < 0) {
    head = -position;
    position = 0;
  }
  int64_t tail = 0;
  if (endPosition > span) {
    tail = endPosition - span;
    endPosition = span;
  }
  const int64_t length = endPosition - position;
  // Zero length passes only for an object that was empty already.
  if (length < 0 || (length == 0 && o->ple_EndPosition > o->ple_Position)) return nullptr;
  PlayListEntry* c = CopyObjectRecord(o);
  if (!c) return nullptr;
  c->ple_Position = static_cast<int32_t>(position);
  c->ple_EndPosition = static_cast<int32_t>(endPosition);
  c->ple_StartSample = static_cast<int32_t>(c->ple_StartSample + head);
  ShiftObjectOriginalPosition(c, static_cast<int32_t>(head));
  c->ple_EndSample = static_cast<int32_t>(c->ple_EndSample - tail);
  const int32_t len = static_cast<int32_t>(length);
  // The fade-in is served first: with len 200, fades of 150 and 100 become 150 and 50.
  c->ple_FadeIn = std::min(c->ple_FadeIn, len);
  c->ple_FadeOut = std::min(c->ple_FadeOut, len - c->ple_FadeIn);
  if (insertAfter) {
    InsertNode(&target->si_Objects.list, c, insertAfter);
    target->si_Objects.count++;
  } else {
    InsertObjectSorted(c, target);
  }
  return c;
}

void CopyTrackObjects(SampleInfo* src, SampleInfo* dst, int32_t start, int32_t end) {
  if (!src || !dst) return;
  for (auto* o = FirstEntry<PlayListEntry>(&src->si_Objects.list); o; o = NextEntry(o)) {
    if (o->ple_EndPosition < start || o->ple_Position > end) continue;
    // An empty object lying on an edge is still copied.
    const bool touchesOnly = o->ple_EndPosition > o->ple_Position &&
                             (o->ple_EndPosition == start || o->ple_Position == end);
    if (touchesOnly) continue;
    if (!CopyObjectPart(src, dst, o, nullptr, start, end)) return;
  }
}

int32_t ShiftObjectOriginalPosition(PlayListEntry* o, int32_t delta) {
  o->ple_OrgPosition += static_cast<int64_t>(delta);
  return delta;
}

// The sample is unlocked before the record is freed, because ple_Sample is read from it.
void DeleteObject(SampleInfo* t, PlayListEntry* o) {
  if (!t || !o) return;
  RemoveNode(o);
  t->si_Objects.count--;
  UnLockSample(o->ple_Sample);
  FreePlayListEntry(o);
}

namespace {

void SelectSpan(ProjektInfo* p, int32_t start, int32_t end, PlayListEntry* e, bool allTracks) {
  // Starts from the present selection, so fields not set below, such as the channels of an
  // object's range, carry over.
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
  if (allTracks) r.ri_StartChannel = r.ri_EndChannel = -1;
  ResolveChannels(p, &r);
  SetRangeInfo(p, &p->pi_RangeInfo, &r, 1);
  RestartPlayback(p);
  CurrentProjekt = p;
}

}  // namespace

// With a loop from 1000 to 1500, 2300 gives -1300 / 500 = -2 passes and so 1300; 1500 itself folds
// to 1000.
int32_t FoldIntoLoop(const PlayListEntry* o, int32_t v) {
  const int64_t loopStart = o->ple_LoopStart;
  const int64_t length = int64_t{o->ple_LoopEnd} - loopStart;
  // An empty or reversed loop section has no passes to fold by.
  if (!(o->ple_Flags & PLE_LOOP) || length <= 0 || v <= loopStart) return v;
  // The division truncates toward zero, so a value inside the first pass stays.
  return static_cast<int32_t>(v + length * ((loopStart - v) / length));
}

void SelectEntryRange(ProjektInfo* p, PlayListEntry* e) {
  if (!p || !e) return;
  // An object selects the stretch of its source project it plays.
  ProjektInfo* owner = e->ple_Sample && e->ple_Projekt ? e->ple_Projekt : p;
  // Each end folds on its own and they can change order: in that loop 1400 stays and 2100 becomes
  // 1100, hence the swap.
  int32_t a = FoldIntoLoop(e, e->ple_StartSample), b = FoldIntoLoop(e, e->ple_EndSample);
  if (a > b) std::swap(a, b);
  SelectSpan(owner, a, b, e, false);
  owner->pi_CurrentRange = e;
}

// Uses the start for both ends, which makes SelectSpan take the first track's full height.
void SelectCursorEntry(ProjektInfo* p, PlayListEntry* e) {
  if (!p || !e) return;
  SelectSpan(p, e->ple_StartSample, e->ple_StartSample, e, true);
  if (p->pi_Video) UpdateVideoPosition(p);
  p->pi_CurrentCursor = e;
}

int MsgNoRangeMarked() {
  MessageBoxId(61266, MB_OK);
  return 0;
}
