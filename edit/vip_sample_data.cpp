/*
 * Shrinks the sample data that VIP objects play and rewrites those objects to match, either by
 * halving whole projects or by packing the played stretches together. Open VIPs share this data,
 * so object edits go through EachObjectOf, which visits every listed VIP and not just the one the
 * command came from. Packing has a fixed order: collect marks from the objects, reduce them to
 * outermost stretches, move the data while noting the shifts, then move the objects. Marks and
 * shifts are in old positions, so the objects must come last.
 */
#include "edit/vip_sample_data.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "edit/sample_commands.h"
#include "edit/services/sample_dialogs.h"
#include "model/base/pools.h"
#include "model/base/samplebase.h"
#include "model/project/fixup.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/project/undo.h"
#include "model/project/viewsection.h"
#include "model/services/mixer.h"
#include "model/services/views.h"
#include "model/store/sample.h"
#include "shell/document.h"

namespace {

std::vector<ProjektInfo*> Listed(CountedList& list) {
  std::vector<ProjektInfo*> out;
  for (auto* p = FirstEntry<ProjektInfo>(&list.list); p; p = NextEntry(p)) out.push_back(p);
  return out;
}
std::vector<ProjektInfo*> Physicals() { return TheSampleBase ? Listed(TheSampleBase->sb_Projekts) : std::vector<ProjektInfo*>{}; }
std::vector<ProjektInfo*> Vips() { return TheSampleBase ? Listed(TheSampleBase->sb_PLProjekts) : std::vector<ProjektInfo*>{}; }

bool IsLoop(const PlayListEntry* o) { return (o->ple_Flags & PLE_LOOP) != 0; }
int Channels(const SampleInfo* t) { return std::max(t->si_Channels, 1); }

// Calls visit(object) for every object of every open VIP that plays one of
// the project's tracks; each VIP with such an object counts a change and
// loses its undo levels.
template <typename Visit>
void EachObjectOf(ProjektInfo* p, Visit&& visit) {
  for (ProjektInfo* vip : Vips()) {
    bool touched = false;
    for (auto* t = GetTrack(vip, 0); t; t = NextEntry(t))
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
        if (o->ple_Projekt == p) {
          visit(o);
          touched = true;
        }
    if (touched) {
      vip->pi_Changes++;
      DeleteAllUndoProjekts(vip);
    }
  }
}

// The objects of a halved project: every position halved; a non-loop object
// keeps as many source samples as it lasts in the VIP, within the source.
void HalveObjects(ProjektInfo* p) {
  EachObjectOf(p, [p](PlayListEntry* o) {
    for (int32_t* f : {&o->ple_StartSample, &o->ple_EndSample, &o->ple_Position, &o->ple_EndPosition,
                       &o->ple_EffEnd, &o->ple_Hotspot, &o->ple_FadeIn, &o->ple_FadeOut, &o->ple_LoopStart,
                       &o->ple_LoopEnd})
      *f /= 2;
    if (IsLoop(o)) return;
    // The source end is derived from the length in the VIP, because halving rounds each field on
    // its own: start 101 and end 200 over positions 0 to 99 become 50, 100 and 0 to 49, and the
    // end is then set to 99.
    const int32_t end = std::min(o->ple_StartSample + (o->ple_EndPosition - o->ple_Position), p->pi_Size);
    // Where the source ends first, the object gets shorter in the VIP too: start 100, length 50
    // and a source of 120 take 30 off ple_EndPosition.
    o->ple_EndPosition -= o->ple_StartSample + (o->ple_EndPosition - o->ple_Position) - end;
    o->ple_EndSample = end;
  });
}

// One mark of a track's played stretches.
struct Mark {
  int32_t at;
  bool start;
};

// The marks of every object playing the track, by position (a new mark after
// those of the same position).
std::vector<Mark> MarksOf(SampleInfo* track) {
  std::vector<Mark> marks;
  for (ProjektInfo* vip : Vips())
    for (auto* t = GetTrack(vip, 0); t; t = NextEntry(t))
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) {
        if (o->ple_Sample != track) continue;
        // A loop object can be entered ahead of its loop, so its stretch begins at the earlier
        // position: a loop from 500 to 900 entered at 300 needs 300 to 900.
        marks.push_back({IsLoop(o) ? std::min(o->ple_LoopStart, o->ple_StartSample) : o->ple_StartSample, true});
        marks.push_back({IsLoop(o) ? o->ple_LoopEnd : o->ple_EndSample, false});
      }
  std::stable_sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) { return a.at < b.at; });
  return marks;
}

// The outermost start and end of every run of overlapping stretches.
std::vector<Mark> Outermost(const std::vector<Mark>& marks) {
  std::vector<Mark> kept;
  // Counts the stretches open at a mark. Starts at 0 and 50 with ends at 100 and 200 keep just 0
  // and 200; an end with no open start is passed over.
  int depth = 0;
  for (const Mark& m : marks) {
    if (m.start) {
      if (depth++ == 0) kept.push_back(m);
    } else if (depth > 0 && --depth == 0) {
      kept.push_back(m);
    }
  }
  return kept;
}

// A kept stretch's start and the length removed before it.
struct Shift {
  int32_t at;
  int32_t removed;
};

int32_t ShiftAt(const std::vector<Shift>& shifts, int32_t position) {
  int32_t removed = 0;
  for (const Shift& s : shifts)
    if (s.at <= position) removed = s.removed;
  return removed;
}

}  // namespace

int HalveVipSampleData(ProjektInfo* vip) {
  if (!vip || vip->pi_Kind != PROJEKT_VIRTUAL) return 0;
  // Every project the VIP plays is checked before the first one is touched, so a single refusal
  // leaves all of them unhalved.
  for (ProjektInfo* p : Physicals())
    if (VIPUsesProjekt(vip, p) && !CheckWritable(p)) return 0;
  if (RunWarningDialog() != 1) return 0;
  for (ProjektInfo* p : Physicals()) {
    if (!VIPUsesProjekt(vip, p)) continue;
    if (HalveProjektData(p)) HalveObjects(p);
  }
  const int32_t old = vip->pi_Size;
  vip->pi_Size = old / 2;
  SetProjektRate(vip, GetProjektRate(vip) / 2);
  AdjustPositionsAfterEdit(vip, old, 0, old, EDITKIND_HALVE, 0.5, 1);
  ShiftAutomation(vip, 0, 0, AutomationEdit::Halve);
  vip->pi_Changes++;
  RedrawProjekt(vip);
  return 1;
}

void RemoveUnusedSamples(ProjektInfo* p) {
  if (!p || p->pi_Kind != PROJEKT_PHYSICAL || !CheckWritable(p)) return;
  const int32_t oldLength = p->pi_Size;
  std::vector<std::vector<Mark>> marks;
  bool used = false;
  for (auto* t = GetTrack(p, 0); t; t = NextEntry(t)) {
    marks.push_back(t->si_Users > 0 ? MarksOf(t) : std::vector<Mark>{});
    used = used || !marks.back().empty();
  }
  // The visit itself does nothing; the call is made so that the VIPs drop their undo levels before
  // the sample data moves.
  if (used) EachObjectOf(p, [](PlayListEntry*) {});
  // A stereo pair of tracks stays aligned.
  if (marks.size() == 2) {
    // Both tracks get the union of their marks, so a stretch played on one track is kept on both
    // and both shift by the same amounts.
    std::vector<Mark> both = marks[0];
    both.insert(both.end(), marks[1].begin(), marks[1].end());
    std::stable_sort(both.begin(), both.end(), [](const Mark& a, const Mark& b) { return a.at < b.at; });
    marks[0] = marks[1] = both;
  }
  std::vector<std::vector<Shift>> shifts(marks.size());
  int32_t longest = 0;
  size_t i = 0;
  for (auto* t = GetTrack(p, 0); t; t = NextEntry(t), ++i) {
    const std::vector<Mark> kept = Outermost(marks[i]);
    // A track without marks is not packed, and the project then keeps at least its old length.
    if (kept.empty()) {
      longest = std::max(longest, oldLength);
      continue;
    }
    const int ch = Channels(t);
    // With 1000 frames played at 100 to 200 and 500 to 600, removed becomes 100 and then 400, the
    // stretches land at 0 and 100, and length ends at 200. The lists are adjusted from the first
    // track alone, in positions already packed by the earlier removals.
    int32_t removed = 0, previousEnd = 0, start = 0, length = 0;
    for (const Mark& m : kept) {
      if (m.start) {
        start = m.at;
        if (i == 0 && m.at > previousEnd)
          AdjustListsAfterRemove(p, oldLength - removed, previousEnd - removed, m.at - removed);
        removed += m.at - previousEnd;
        shifts[i].push_back({m.at, removed});
      } else {
        // The copy waits for the end mark, when the stretch's length is known. Stretches move
        // towards the front in ascending order, so none overwrites one still to be moved.
        if (removed > 0)
          CopySampleData(t, t, start * ch, (start - removed) * ch, (m.at - start) * ch, 61303);
        length += m.at - start;
        previousEnd = m.at;
      }
    }
    if (i == 0 && previousEnd < oldLength)
      AdjustListsAfterRemove(p, oldLength - removed, previousEnd - removed, oldLength - removed);
    longest = std::max(longest, length);
  }
  for (auto* t = GetTrack(p, 0); t; t = NextEntry(t)) SetSampleSize(t, (longest + 2) * Channels(t));
  p->pi_Size = longest;
  EachObjectOf(p, [&](PlayListEntry* o) {
    size_t k = 0;
    for (auto* t = GetTrack(p, 0); t && t != o->ple_Sample; t = NextEntry(t)) ++k;
    if (k >= shifts.size()) return;
    // This must be the position MarksOf used for the start mark, or ShiftAt could pick another
    // stretch. One shift serves all fields because the object's stretch moved as one piece.
    const int32_t first = IsLoop(o) ? std::min(o->ple_LoopStart, o->ple_StartSample) : o->ple_StartSample;
    const int32_t by = ShiftAt(shifts[k], first);
    o->ple_StartSample -= by;
    o->ple_EndSample -= by;
    if (IsLoop(o)) {
      o->ple_LoopStart -= by;
      o->ple_LoopEnd -= by;
    }
  });
  ResetViewSections(p);
  UpdateHDProjektFile(p);
  UpdateProjektTitle(p, 0);
  RedrawProjekt(p);
  p->pi_Changes++;
}

int RemoveUnusedSamplesAll() {
  // A read-only project a VIP plays would lose data: nothing is done. One
  // that no VIP plays is left as it is.
  for (ProjektInfo* p : Physicals())
    if (IsProjektUsed(p) && !CheckWritable(p)) return 0;
  if (RunWarningDialog() != 1) return 0;
  for (ProjektInfo* p : Physicals())
    if (!(p->pi_Flags & PIF_READONLY)) RemoveUnusedSamples(p);
  return 1;
}

void RemoveUnusedSamplesCommand(ProjektInfo* p) {
  if (!p) return;
  if (p->pi_Kind != PROJEKT_VIRTUAL) {
    RemoveUnusedSamples(p);
    return;
  }
  // A refused or cancelled run returns 0, and the VIP is then not saved.
  if (RemoveUnusedSamplesAll()) SaveProjektAs(p, 0);
}
