/*
 * Takes the selected objects of a VIP to the VIP clip, lays the clip's objects back in at the
 * selection's left edge, and trims selected objects to the range. Copy and cut share one worker
 * and go by the selected flag of the objects, not by the marked range. Insertion merges into the
 * tracks without opening a gap, so the project keeps its length.
 */
#include "edit/clip_objects.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "edit/objects.h"
#include "edit/snap.h"
#include "model/base/pools.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/project/reserved_projekts.h"
#include "model/project/undo.h"
#include "model/project/viewsection.h"
#include "model/services/mixer.h"
#include "model/services/views.h"
#include "model/store/sample.h"
#include "platform/ui/messages.h"

namespace {

bool IsVip(const ProjektInfo* p) { return p && p->pi_Kind == PROJEKT_VIRTUAL; }

int Refuse(int id) {
  MessageBoxId(id, MB_OK);
  return 0;
}

int ObjectsToClip(ProjektInfo* vip, bool move) {
  if (!IsVip(vip)) return 0;
  if (vip == GetClipProjekt(PROJEKT_VIRTUAL)) return Refuse(move ? 61245 : 61244);
  // The extremes start reversed, so the first selected object sets both. One extent serves the
  // tracks together and keeps their timing: objects at 100 to 200 and 400 to 500 on two tracks lie
  // at 0 and 300 in a clip of 400.
  int32_t from = INT32_MAX, to = INT32_MIN;
  int count = 0;
  for (auto* t = GetTrack(vip, 0); t; t = NextEntry(t)) count += edit::GetSelectedObjectsExtent(t, &from, &to);
  if (!count) return 0;
  ProjektInfo* clip = NewClipProjekt(vip, to - from, 0);
  if (!clip) return Refuse(61268);
  SampleInfo* c = GetTrack(clip, 0);
  for (auto* t = GetTrack(vip, 0); t && c; t = NextEntry(t), c = NextEntry(c)) {
    PlayListEntry* o = FirstEntry<PlayListEntry>(&t->si_Objects.list);
    while (o) {
      // Read before a move takes o into the clip's list.
      PlayListEntry* next = NextEntry(o);
      if (o->ple_Flags & PLE_SELECTED) {
        if (move) {
          RemoveNode(o);
          t->si_Objects.count--;
          o->ple_Position -= from;
          o->ple_EndPosition -= from;
          InsertObjectSorted(o, c);
        } else {
          CopyObjectPart(t, c, o, nullptr, from, to);
        }
      }
      o = next;
    }
  }
  clip->pi_Size = to - from;
  CopyRangesInSpan(vip, clip, from, to);
  CopyCursorsInSpan(vip, clip, from, to);
  CopyAutomationSpan(vip, clip, from, to, 0, 0, TrackCount(vip));
  clip->pi_RangeInfo.ri_Left = clip->pi_RangeInfo.ri_Right = 0;
  ResetViewSections(clip);
  if (move) RedrawProjekt(vip);
  vip->pi_Changes++;
  // A copy leaves the objects where they were, so just the move needs an undo level.
  if (move) CreateUndoProjekt(vip);
  return 1;
}

}  // namespace

int CopyObjectsToClip(ProjektInfo* vip) { return ObjectsToClip(vip, false); }
int CutObjectsToClip(ProjektInfo* vip) { return ObjectsToClip(vip, true); }

int InsertClipObjects(ProjektInfo* vip) {
  if (!IsVip(vip)) return 0;
  ProjektInfo* clip = GetClipProjekt(PROJEKT_VIRTUAL);
  if (!clip) return Refuse(61268);
  if (vip == clip) return Refuse(61246);
  if (clip->pi_Size <= 0 || TrackCount(clip) == 0) return Refuse(61269);
  const int32_t s = vip->pi_RangeInfo.ri_Left;
  // Ends at the project's end at the latest: a clip of 300 put in at 900 of 1000 gives 1000. The
  // max below keeps the range from being reversed when s lies beyond the end.
  const int32_t e = static_cast<int32_t>(std::min<int64_t>(int64_t{s} + clip->pi_Size, vip->pi_Size));
  MakeGroupsUnique(clip);
  const int clipTracks = TrackCount(clip);
  int i = 0;
  // Tracks beyond the clip's count take its last track: two clip tracks fill four as 0, 1, 1, 1.
  for (auto* t = GetTrack(vip, 0); t; t = NextEntry(t), ++i)
    if (!(t->si_TrackFlags & TRK_LOCKED)) MergeTrackObjects(GetTrack(clip, std::min(i, clipTracks - 1)), t, s);
  vip->pi_RangeInfo.ri_Left = s;
  vip->pi_RangeInfo.ri_Right = std::max(s, e);
  CreateUndoProjekt(vip);
  RedrawProjekt(vip);
  vip->pi_Changes++;
  return 1;
}

int TrimObjects(ProjektInfo* vip) {
  if (!IsVip(vip)) return 0;
  const int32_t left = vip->pi_RangeInfo.ri_Left, right = vip->pi_RangeInfo.ri_Right;
  if (left >= right) return MsgNoRangeMarked();
  for (auto* t = GetTrack(vip, 0); t; t = NextEntry(t)) {
    // Collected first, because ResortObject may change the list being walked.
    std::vector<PlayListEntry*> trimmed;
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      if ((o->ple_Flags & PLE_SELECTED) && o->ple_Position <= left && o->ple_EndPosition >= right)
        trimmed.push_back(o);
    for (PlayListEntry* o : trimmed) {
      // Taken before the positions are overwritten. An object at 100 to 900 trimmed to 300 to 700
      // loses 200 samples at each end.
      const int32_t head = left - o->ple_Position, tail = o->ple_EndPosition - right;
      o->ple_StartSample += head;
      ShiftObjectOriginalPosition(o, head);
      o->ple_EndSample -= tail;
      o->ple_Position = left;
      o->ple_EndPosition = right;
      // The fades must fit the new length together, and the fade-in goes first: in 400 samples,
      // fades of 300 and 200 become 300 and 100.
      o->ple_FadeIn = std::min(o->ple_FadeIn, right - left);
      o->ple_FadeOut = std::min(o->ple_FadeOut, right - left - o->ple_FadeIn);
      ResortObject(t, o);
    }
  }
  RedrawProjekt(vip);
  vip->pi_Changes++;
  CreateUndoProjekt(vip);
  return 1;
}
