/*
 * Edits the object lists of tracks in place: a record is copied, its positions are shifted and it
 * is linked where the ascending order holds. Splitting is the base of gaps, cuts and the split
 * operation, and the pieces it makes carry PLE_NEWPIECE until RegroupNewObjects has given them
 * their own groups and cleared the flag. An automatic crossfade in moves an object's start, so the
 * object has to be sorted again afterwards. The last part walks the objects of all open VIPs to
 * find or shift those that play a given track's data.
 */
#include "edit/objects.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "model/base/pools.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/undo.h"
#include "model/project/vipinsert.h"
#include "model/store/sample.h"
#include "platform/ui/messages.h"

namespace {

// Does not look at positions: the caller picks pred so that the order holds. The count is raised
// here because InsertNode only gets the bare list.
void LinkAfter(SampleInfo* track, PlayListEntry* object, PlayListEntry* pred) {
  InsertNode(&track->si_Objects.list, object, pred);
  track->si_Objects.count++;
}

// The next object is read after fn returns, so fn may change an object's fields but must not
// unlink or delete it.
template <typename Fn>
void ForEachOpenVipObject(Fn&& fn) {
  if (!TheSampleBase) return;
  for (auto* v = FirstEntry<ProjektInfo>(&TheSampleBase->sb_PLProjekts.list); v; v = NextEntry(v))
    for (auto* t = FirstEntry<SampleInfo>(&v->pi_Tracks.list); t; t = NextEntry(t))
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) fn(v, o);
}

// Both ends move by the same amount, so the length and the source samples stay. The list is not
// reordered: use it on an unlinked copy or on the whole tail of a track.
void MoveObject(PlayListEntry* o, int32_t delta) {
  o->ple_Position += delta;
  o->ple_EndPosition += delta;
}

}  // namespace

// ---- single objects

void ResortObject(SampleInfo* track, PlayListEntry* o) {
  // Needed after a change of ple_Position, since the list does not follow by itself. The count
  // drops together with the unlinking, before the record is inserted anew.
  RemoveNode(o);
  track->si_Objects.count--;
  InsertObjectSorted(o, track);
}

// An object at 1000 to 5000 playing from sample 200, split at 3000, becomes 1000 to 3000 playing
// 200 to 2200, and 3000 to 5000 playing from 2200. A position on an edge or outside counts as
// success, because there is nothing to split.
int SplitObject(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* o, int32_t p,
                int allowCrossfade) {
  if (!track || !o) return 0;
  if (!(o->ple_Position < p && p < o->ple_EndPosition)) return 1;
  PlayListEntry* right = CopyObjectRecord(o);
  if (!right) return 0;
  // Read before the left piece is changed, because the right piece's values are worked out from
  // them further down.
  const int32_t P = o->ple_Position, E = o->ple_EndPosition, S = o->ple_StartSample;
  const int32_t FI = o->ple_FadeIn, FO = o->ple_FadeOut;
  o->ple_EndPosition = p;
  o->ple_EndSample = S + (p - P);
  o->ple_FadeOut = 0;
  // The outer fades stay at the outer edges, cut to the length of their piece: a fade in of 500 on
  // a left piece of 300 becomes 300. The new inner edges start without a fade.
  o->ple_FadeIn = std::min(p - P, FI);
  right->ple_Position = p;
  right->ple_EndPosition = E;
  right->ple_StartSample = S + (p - P);
  // The right piece begins p - P later than the whole object did, so its original position moves
  // by the same distance.
  ShiftObjectOriginalPosition(right, p - P);
  right->ple_FadeIn = 0;
  right->ple_FadeOut = std::min(E - p, FO);
  // Until RegroupNewObjects runs, the piece still shares the group number of the left one; this
  // flag is how it is found there.
  right->ple_Flags |= PLE_NEWPIECE;
  // Only the right piece stays a selected object.
  o->ple_Flags &= ~(PLE_SELECTED | PLE_HANDLESSHOWN | PLE_NEWPIECE);
  // Right after its left piece: the rest of the track starts at p or later
  // only when it was behind o already, so the order holds; a walk over the
  // track then meets the piece after o.
  PlayListEntry* pred = o;
  // Other objects may overlap o and start before p or exactly at it. They are passed as well, so
  // the right piece comes last among those at p.
  for (PlayListEntry* n = NextEntry(o); n && n->ple_Position <= p; n = NextEntry(n)) pred = n;
  LinkAfter(track, right, pred);
  // With L at 100 the left piece ends at p + 50 and the right one starts at p - 50, if the source
  // reaches that far, so both fades cover the same 100 samples. The right piece then starts before
  // p and needs its place again.
  if (allowCrossfade && projekt && projekt->pi_AutoCrossfade) {
    const int32_t L = CrossfadeLength(projekt);
    AutoCrossfadeOut(projekt, o, L);
    AutoCrossfadeIn(projekt, right, L);
    ResortObject(track, right);
  }
  return 1;
}

// The objects are collected first, so the walk does not run over a list that the splits are
// changing. One that merely starts or ends at position already has its edge there and is left out.
int SplitTrackObjectsAt(ProjektInfo* projekt, SampleInfo* track, int32_t position) {
  if (!track) return 0;
  std::vector<PlayListEntry*> across;
  for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects.list); o; o = NextEntry(o))
    if (o->ple_Position < position && position < o->ple_EndPosition) across.push_back(o);
  // No crossfade is allowed here: it would draw the right piece back before position, and the
  // callers that pick objects by ple_Position >= start would miss it.
  for (PlayListEntry* o : across)
    if (!SplitObject(projekt, track, o, position, 0)) return 0;
  return 1;
}

PlayListEntry* DuplicateObject(SampleInfo* track, PlayListEntry* o) {
  if (!track || !o) return nullptr;
  PlayListEntry* c = CopyObjectRecord(o);
  if (!c) return nullptr;
  // Cleared only after the copy was taken, so the copy keeps the selected state o had.
  o->ple_Flags &= ~PLE_SELECTED;
  c->ple_Flags = (c->ple_Flags | PLE_NEWPIECE) & ~PLE_LOCKED;
  LinkAfter(track, c, o);
  return c;
}

PlayListEntry* InsertObjectCopy(SampleInfo* /*source*/, SampleInfo* target, PlayListEntry* o,
                                PlayListEntry* insertAfter, int32_t delta) {
  if (!target || !o) return nullptr;
  PlayListEntry* c = CopyObjectRecord(o);
  if (!c) return nullptr;
  // The move comes before the linking because the sorted insert goes by the new position. With
  // insertAfter given, the copy is linked there whatever its position, and the caller answers for
  // the order.
  MoveObject(c, delta);
  if (insertAfter)
    LinkAfter(target, c, insertAfter);
  else
    InsertObjectSorted(c, target);
  return c;
}

PlayListEntry* InsertObjectCopySorted(SampleInfo* target, PlayListEntry* o, int32_t delta) {
  return InsertObjectCopy(nullptr, target, o, nullptr, delta);
}

// Each copy is chained behind the one before, which keeps the source's order without a search. The
// target stays sorted when the range was opened first: after a gap from 1000 to 3000, pred is the
// last object starting before 1000 and the copies land between it and those from 3000 on. Copies
// made before a failure stay linked.
int InsertTrackObjects(SampleInfo* source, SampleInfo* target, int32_t position, int32_t end) {
  if (!source || !target) return 0;
  PlayListEntry* pred = nullptr;
  for (auto* o = FirstEntry<PlayListEntry>(&target->si_Objects.list); o; o = NextEntry(o))
    if (o->ple_Position < end) pred = o;
  for (auto* o = FirstEntry<PlayListEntry>(&source->si_Objects.list); o; o = NextEntry(o)) {
    PlayListEntry* c = CopyObjectRecord(o);
    if (!c) return 0;
    MoveObject(c, position);
    LinkAfter(target, c, pred);  // null: at the front
    pred = c;
  }
  return 1;
}

int MergeTrackObjects(SampleInfo* source, SampleInfo* target, int32_t position) {
  if (!source || !target) return 0;
  for (auto* o = FirstEntry<PlayListEntry>(&source->si_Objects.list); o; o = NextEntry(o))
    if (!InsertObjectCopySorted(target, o, position)) return 0;
  return 1;
}

// The split leaves no object running across start, so what starts there or later is a complete
// tail of the list. It moves as one, which keeps the order. With a gap from 1000 to 3000, an
// object at 1000 goes to 3000 and one ending at 1000 stays.
int InsertTrackObjectGap(ProjektInfo* projekt, SampleInfo* track, int32_t start, int32_t end) {
  if (!track) return 0;
  const int ok = SplitTrackObjectsAt(projekt, track, start);
  for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects.list); o; o = NextEntry(o))
    if (o->ple_Position >= start) MoveObject(o, end - start);
  return ok;
}

// Both splits come before any deletion, so each object lies wholly inside or outside the range.
// Cutting 1000 to 3000 from an object at 0 to 5000 gives three pieces; the middle one is deleted
// and, with closeGap, the last moves from 3000 to 1000.
int CutTrackObjects(ProjektInfo* projekt, SampleInfo* track, int32_t start, int32_t end,
                    int closeGap) {
  if (!track) return 0;
  int ok = SplitTrackObjectsAt(projekt, track, start);
  // The call stands before && so that the second split is tried even when the first one failed.
  ok = SplitTrackObjectsAt(projekt, track, end) && ok;
  PlayListEntry* o = FirstEntry<PlayListEntry>(&track->si_Objects.list);
  while (o) {
    PlayListEntry* next = NextEntry(o);
    if (start <= o->ple_Position && o->ple_Position < end)
      DeleteObject(track, o);
    else if (closeGap && o->ple_Position >= end)
      MoveObject(o, -(end - start));
    o = next;
  }
  return ok;
}

// The cases go by selection, range or group and do not test PLE_LOCKED. A code without a case
// leaves the objects unchanged.
void ApplyObjectOperation(ProjektInfo* projekt, SampleInfo* track, int32_t value, int32_t value2,
                          int code, const char* name) {
  if (!track) return;
  if (code == OBJOP_SPLIT_SELECTED) {
    // The objects are chosen before any is split: a right piece drawn back
    // by a crossfade may lie across the position again and must not be split.
    std::vector<PlayListEntry*> chosen;
    for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects.list); o; o = NextEntry(o))
      if ((o->ple_Flags & PLE_SELECTED) && o->ple_Position < value && value < o->ple_EndPosition)
        chosen.push_back(o);
    for (PlayListEntry* o : chosen) SplitObject(projekt, track, o, value, value2);
    return;
  }
  PlayListEntry* o = FirstEntry<PlayListEntry>(&track->si_Objects.list);
  while (o) {
    PlayListEntry* next = NextEntry(o);
    const bool selected = (o->ple_Flags & PLE_SELECTED) != 0;
    switch (code) {
      case OBJOP_DELETE_SELECTED:
        if (selected) DeleteObject(track, o);
        break;
      case OBJOP_SELECT_IN_RANGE:
        // Objects that only touch the range stay out: one at 100 to 200 is not met by the range
        // 200 to 300. An empty range at 150 does meet it.
        if (o->ple_Position < value2 && value < o->ple_EndPosition) o->ple_Flags |= PLE_SELECTED;
        break;
      case OBJOP_DESELECT_IN_RANGE:
        if (o->ple_Position < value2 && value < o->ple_EndPosition) o->ple_Flags &= ~PLE_SELECTED;
        break;
      case OBJOP_TOGGLE_SELECTION:
        o->ple_Flags ^= PLE_SELECTED;
        break;
      case OBJOP_LOCK_SELECTED:
        if (selected) o->ple_Flags |= PLE_LOCKED;
        break;
      case OBJOP_UNLOCK_SELECTED:
        if (selected) o->ple_Flags &= ~PLE_LOCKED;
        break;
      case OBJOP_SET_HOTSPOT:
        // Stored relative to the object's start, so it travels with the object: position 1500 in
        // an object at 1000 gives 500.
        if (selected) o->ple_Hotspot = value - o->ple_Position;
        break;
      case OBJOP_DELETE_UNSELECTED:
        if (!selected) DeleteObject(track, o);
        break;
      case OBJOP_DUPLICATE_SELECTED:
        if (selected) DuplicateObject(track, o);
        break;
      case OBJOP_GROUP_SELECTED:
        if (selected) {
          // Only one earlier group is remembered. An object put in group 3 and then in group 7
          // returns to 3 when ungrouped, and a second ungroup leaves it in group 0, which means no
          // group.
          o->ple_PrevGroup = o->ple_Group;
          o->ple_Group = static_cast<uint16_t>(value);
        }
        break;
      case OBJOP_UNGROUP_SELECTED:
        if (selected) {
          o->ple_Group = o->ple_PrevGroup;
          o->ple_PrevGroup = 0;
        }
        break;
      case OBJOP_SELECT_GROUP:
        if (o->ple_Group == value) o->ple_Flags |= PLE_SELECTED;
        break;
      case OBJOP_SET_BACKCOLOR:
        if (selected) o->ple_BackColor = static_cast<uint32_t>(value);
        break;
      case OBJOP_SET_NAME:
        if (selected) {
          // The field is cleared whole and at most its size less one is copied, so a long name is
          // cut and still ends in a zero. A null name leaves it empty.
          std::memset(o->ple_Name, 0, sizeof o->ple_Name);
          if (name) std::strncpy(o->ple_Name, name, sizeof o->ple_Name - 1);
        }
        break;
      case OBJOP_SET_FORECOLOR:
        if (selected) o->ple_ForeColor = static_cast<uint32_t>(value);
        break;
      default:
        break;
    }
    o = next;
  }
}

// ---- automatic crossfades

int32_t CrossfadeLength(const ProjektInfo* projekt) {
  if (!projekt) return 0;
  // CrossFadeTime counts in milliseconds: a rate of 48000 and a time of 20 give 960 samples. The
  // product is formed in double, and a fraction is dropped.
  return static_cast<int32_t>(static_cast<double>(projekt->pi_Rate) * TheSettings.CrossFadeTime * 0.001);
}

void AutoCrossfadeOut(ProjektInfo* projekt, PlayListEntry* o, int32_t length) {
  if (!projekt || !projekt->pi_AutoCrossfade || !o) return;
  const int32_t sourceLength = o->ple_Projekt ? o->ple_Projekt->pi_Size : o->ple_EndSample;
  // The fade is held to the data left behind the object's end: with a source of 10000, an end at
  // 9940 and a length of 100, c is 60. An object without a project has no known reserve, so c is 0
  // and only the curve is set.
  const int32_t c = std::max(0, std::min(length, sourceLength - o->ple_EndSample));
  // Only half is added to the end. The other half of the fade lies before the old end, which
  // centres it on the join, and the neighbour's crossfade in reaches back by its own half.
  o->ple_EndSample += c / 2;
  o->ple_EndPosition += c / 2;
  o->ple_FadeOut += c;
  o->ple_FadeOutCurve = static_cast<int8_t>(TheSettings.CrossFadeLinLogOut);
}

void AutoCrossfadeIn(ProjektInfo* projekt, PlayListEntry* o, int32_t length) {
  if (!projekt || !projekt->pi_AutoCrossfade || !o) return;
  // The object can reach back neither before its source's first sample nor
  // before the start of the VIP.
  int32_t c = std::max(0, std::min(length, o->ple_StartSample));
  // At position 30 with c at 100, half would reach back 50, so c becomes 60 and the object starts
  // exactly at 0.
  if (c / 2 > o->ple_Position) c = 2 * o->ple_Position;
  o->ple_StartSample -= c / 2;
  ShiftObjectOriginalPosition(o, -(c / 2));
  o->ple_Position -= c / 2;
  o->ple_FadeIn += c;
  o->ple_Flags |= PLE_CROSSFADE;
  o->ple_FadeCurveState = 0;
  o->ple_FadeInCurve = static_cast<int8_t>(TheSettings.CrossFadeLinLogIn);
}

void AutoCrossfadeAt(ProjektInfo* projekt, SampleInfo* track, int32_t q) {
  if (!projekt || !projekt->pi_AutoCrossfade || !track) return;
  const int32_t L = CrossfadeLength(projekt);
  // Both lists are filled before any crossfade, since the crossfades move the very edges compared
  // with q and the resorting relinks objects. Those ending at q need no resorting, as their start
  // stays.
  std::vector<PlayListEntry*> starting, ending;
  for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects.list); o; o = NextEntry(o)) {
    if (o->ple_Position == q) starting.push_back(o);
    if (o->ple_EndPosition == q) ending.push_back(o);
  }
  for (PlayListEntry* o : ending) AutoCrossfadeOut(projekt, o, L);
  for (PlayListEntry* o : starting) {
    AutoCrossfadeIn(projekt, o, L);
    ResortObject(track, o);
  }
}

void AutoCrossfadeSelectedTracks(ProjektInfo* projekt, int32_t q) {
  if (!projekt || !projekt->pi_AutoCrossfade) return;
  // The channel range includes its end. A negative start is taken as 0, and an index without a
  // track is skipped.
  const int first = std::max(0, projekt->pi_RangeInfo.ri_StartChannel);
  for (int i = first; i <= projekt->pi_RangeInfo.ri_EndChannel; ++i)
    if (SampleInfo* t = GetTrack(projekt, i)) AutoCrossfadeAt(projekt, t, q);
}

// ---- groups

void RegroupNewObjects(ProjektInfo* projekt) {
  if (!projekt) return;
  GroupNumbers numbers;
  std::vector<bool> given(kGroupNumberLimit, false);
  // The number comes by value because the walk overwrites the field it was read from. If two
  // pieces carry group 5 and the free number is 9, the first call changes both to 9; the second
  // piece then finds 9 in given and is left alone.
  auto renumber = [&](int g) {
    // A number outside the set was never handed out here: it is renumbered.
    if (g == 0 || (g < kGroupNumberLimit && given[static_cast<size_t>(g)])) return;
    const int n = numbers.NextFreeGroupNumber();
    // If no number is to be had (0), the pieces end up without a group.
    if (n) given[static_cast<size_t>(n)] = true;
    for (auto* t = FirstEntry<SampleInfo>(&projekt->pi_Tracks.list); t; t = NextEntry(t))
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) {
        if (!(o->ple_Flags & PLE_NEWPIECE)) continue;
        if (o->ple_Group == g) o->ple_Group = static_cast<uint16_t>(n);
        if (o->ple_PrevGroup == g) o->ple_PrevGroup = static_cast<uint16_t>(n);
      }
  };
  for (auto* t = FirstEntry<SampleInfo>(&projekt->pi_Tracks.list); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) {
      if (!(o->ple_Flags & PLE_NEWPIECE)) continue;
      renumber(o->ple_Group);
      renumber(o->ple_PrevGroup);
    }
  // The flags go last, because each renumbering finds the pieces that belong together by them.
  for (auto* t = FirstEntry<SampleInfo>(&projekt->pi_Tracks.list); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      o->ple_Flags &= ~PLE_NEWPIECE;
}

void MakeGroupsUnique(ProjektInfo* clip) {
  if (!clip) return;
  // Conflicts are judged against the other VIPs alone, or each group of the clip would clash with
  // itself. The replacement comes from a set built without that exception, as it must not meet a
  // group the clip keeps either.
  const GroupNumbers others(clip);
  GroupNumbers all;
  auto replace = [&](int g) {
    if (g == 0 || !others.Used(g)) return;
    const int n = all.NextFreeGroupNumber();
    for (auto* t = FirstEntry<SampleInfo>(&clip->pi_Tracks.list); t; t = NextEntry(t))
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) {
        if (o->ple_Group == g) o->ple_Group = static_cast<uint16_t>(n);
        if (o->ple_PrevGroup == g) o->ple_PrevGroup = static_cast<uint16_t>(n);
      }
  };
  for (auto* t = FirstEntry<SampleInfo>(&clip->pi_Tracks.list); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) {
      replace(o->ple_Group);
      replace(o->ple_PrevGroup);
    }
}

// ---- checks

int CheckClipChannels(ProjektInfo* projekt, ProjektInfo* clip) {
  // Tracks are compared in pairs until the shorter list ends, so surplus tracks on either side do
  // not matter. The first mismatch shows the message and stops.
  if (!projekt || !clip) return 0;
  SampleInfo* a = GetTrack(projekt, 0);
  SampleInfo* b = GetTrack(clip, 0);
  for (; a && b; a = NextEntry(a), b = NextEntry(b))
    if ((a->si_Flags & MEM_STEREO) != (b->si_Flags & MEM_STEREO)) {
      MessageBoxId(61402, MB_OK);
      return 0;
    }
  return 1;
}

int Check16BitProjekt(ProjektInfo* projekt) {
  // The first track speaks for the whole project. A null project or one without tracks gets the
  // message too.
  SampleInfo* first = projekt ? GetTrack(projekt, 0) : nullptr;
  if (first && first->si_Bits > 8) return 1;
  MessageBoxId(61417, MB_OK);
  return 0;
}

// ---- objects following their source

void ObjectSourceSpan(const PlayListEntry* o, int32_t* start, int32_t* end) {
  // A loop from 200 to 400 on an object playing 500 to 900 gives 200 to 900, so the result can
  // include data between the two stretches.
  if (o->ple_Flags & PLE_LOOP) {
    *start = std::min(o->ple_LoopStart, o->ple_StartSample);
    *end = std::max(o->ple_LoopEnd, o->ple_EndSample);
  } else {
    *start = o->ple_StartSample;
    *end = o->ple_EndSample;
  }
}

int SampleSpanUsed(SampleInfo* track, int32_t start, int32_t end) {
  // A track without users spares the walk over every open VIP.
  if (!track || track->si_Users <= 0) return 0;
  int used = 0;
  ForEachOpenVipObject([&](ProjektInfo*, PlayListEntry* o) {
    if (o->ple_Sample != track) return;
    int32_t a, b;
    ObjectSourceSpan(o, &a, &b);
    if (a < end && start < b) used = 1;
  });
  return used;
}

int ProjektSpanUsed(ProjektInfo* projekt, int32_t start, int32_t end) {
  if (!projekt) return 0;
  for (auto* t = FirstEntry<SampleInfo>(&projekt->pi_Tracks.list); t; t = NextEntry(t))
    if (SampleSpanUsed(t, start, end)) return 1;
  return 0;
}

// Removing 1000 to 1500 turns an object playing 2000 to 3000 into 1500 to 2500, while one playing
// 500 to 2000 keeps its start and ends at 1500. Inserting the same stretch moves only objects that
// start at 1000 or later.
void ShiftObjectsOfSample(SampleInfo* track, int32_t start, int32_t end, int removed) {
  if (!track || track->si_Users <= 0 || end <= start) return;
  const int32_t d = end - start;
  // Each VIP is noted once, however many of its objects moved. The undo levels are dropped after
  // the walk, as they would bring back source positions from before the edit.
  std::vector<ProjektInfo*> changed;
  ForEachOpenVipObject([&](ProjektInfo* vip, PlayListEntry* o) {
    if (o->ple_Sample != track) return;
    int32_t move = 0;
    bool endMoved = false;
    if (removed) {
      if (o->ple_StartSample >= end) move = -d;
      if (o->ple_EndSample >= end) {
        o->ple_EndSample -= d;
        endMoved = true;
      }
    } else if (o->ple_StartSample >= start) {
      move = d;
      o->ple_EndSample += d;
    }
    if (move) {
      o->ple_StartSample += move;
      // A loop plays data beside the object's own: it moves with it.
      if (o->ple_Flags & PLE_LOOP) {
        o->ple_LoopStart += move;
        o->ple_LoopEnd += move;
      }
    }
    if ((move || endMoved) && std::find(changed.begin(), changed.end(), vip) == changed.end())
      changed.push_back(vip);
  });
  for (ProjektInfo* vip : changed) DeleteAllUndoProjekts(vip);
}

void ShiftObjectsOfProjekt(ProjektInfo* projekt, int32_t start, int32_t end, int removed) {
  if (!projekt) return;
  // The same stretch applies to each track in use, and each one takes its own walk over the open
  // VIPs.
  for (auto* t = FirstEntry<SampleInfo>(&projekt->pi_Tracks.list); t; t = NextEntry(t))
    if (t->si_Users > 0) ShiftObjectsOfSample(t, start, end, removed);
}
