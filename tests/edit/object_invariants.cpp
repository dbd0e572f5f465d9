/*
 * Walks the whole sample base and returns one line of text per broken rule, or an empty string
 * when all hold. CheckObjectInvariants goes through the projects of both lists and their undo
 * levels, and CheckObjects tests the objects of each one while adding to a shared tally of how
 * often each sample is played. The tally is complete only after that walk, so the comparison with
 * si_Users comes last.
 */
#include "tests/edit/object_invariants.h"

#include <map>
#include <sstream>

#include "model/base/pools.h"
#include "model/base/samplebase.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"

namespace {

// Counts by following the links, so the result can be held against the stored count.
template <typename T>
int Walk(CountedList* list) {
  int n = 0;
  for (auto* e = FirstEntry<T>(&list->list); e; e = NextEntry(e)) ++n;
  return n;
}

void CheckObjects(ProjektInfo* p, const std::string& where, std::map<SampleInfo*, int>* plays,
                  std::ostringstream* out) {
  int i = 0;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t), ++i) {
    const std::string at = where + " track " + std::to_string(i);
    if (Walk<PlayListEntry>(&t->si_Objects) != t->si_Objects.count) *out << at << ": count\n";
    const PlayListEntry* prev = nullptr;
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) {
      const std::string ob = at + " '" + o->ple_Name + "'@" + std::to_string(o->ple_Position);
      // Equal positions pass; only a step backwards is reported.
      if (prev && prev->ple_Position > o->ple_Position) *out << ob << ": not sorted\n";
      prev = o;
      if (o->ple_Sample) (*plays)[o->ple_Sample]++;
      // Without a loop both stretches must be equally long: 10000-30000 playing 1000-21000 gives
      // 20000 on each side.
      if (!(o->ple_Flags & PLE_LOOP) &&
          o->ple_EndPosition - o->ple_Position != o->ple_EndSample - o->ple_StartSample)
        *out << ob << ": resampled\n";
      if (o->ple_Position < 0 || o->ple_EndPosition < o->ple_Position) *out << ob << ": position\n";
      if (o->ple_FadeIn < 0 || o->ple_FadeOut < 0) *out << ob << ": fade below 0\n";
      if (o->ple_Flags & PLE_NEWPIECE) *out << ob << ": new piece left\n";
      if (SampleInfo* s = o->ple_Sample) {
        // si_Length counts the values of all channels, so 80000 in stereo are 40000 frames. An end
        // equal to the frame count is still inside.
        const int32_t frames = s->si_Length / std::max(s->si_Channels, 1);
        if (o->ple_StartSample < 0 || o->ple_EndSample > frames) *out << ob << ": outside its source\n";
      }
    }
  }
}

}  // namespace

std::string CheckObjectInvariants() {
  std::ostringstream out;
  SampleBase* sb = TheSampleBase;
  if (!sb) return "";
  CheckAllProjekts();
  std::map<SampleInfo*, int> plays;
  for (CountedList* list : {&sb->sb_Projekts, &sb->sb_PLProjekts}) {
    if (Walk<ProjektInfo>(list) != list->count) out << "project list count\n";
    for (auto* p = FirstEntry<ProjektInfo>(&list->list); p; p = NextEntry(p)) {
      if (Walk<SampleInfo>(&p->pi_Tracks) != p->pi_Tracks.count) out << p->pi_Name << ": track count\n";
      if (Walk<PlayListEntry>(&p->pi_Cursors) != p->pi_Cursors.count) out << p->pi_Name << ": cursor count\n";
      if (Walk<PlayListEntry>(&p->pi_Ranges) != p->pi_Ranges.count) out << p->pi_Name << ": range count\n";
      CheckObjects(p, p->pi_Name, &plays, &out);
      // Objects in undo levels count as users of their samples too.
      int level = 0;
      for (auto* u = FirstEntry<ProjektInfo>(&p->pi_UndoList.list); u; u = NextEntry(u), ++level)
        CheckObjects(u, p->pi_Name + " undo " + std::to_string(level), &plays, &out);
    }
  }
  // A track that no object plays gets 0 from the map, so its si_Users must be 0.
  for (auto* p = FirstEntry<ProjektInfo>(&sb->sb_Projekts.list); p; p = NextEntry(p))
    for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
      if (t->si_Users != plays[t])
        out << p->pi_Name << ": users " << t->si_Users << " but " << plays[t] << " objects play it\n";
  return out.str();
}
