/*
 * Copies the stretch before the selection to the clipboard and crossfades it in at the selection's
 * end. The project's own range serves as the working range: it is stored, set to the source,
 * collapsed to the end point and then fetched back.
 */
#include "edit/physical_loop.h"

#include <algorithm>

#include "edit/clip.h"
#include "model/base/list.h"
#include "model/base/pools.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/project/viewsection.h"
#include "model/store/viewrecords.h"
#include "shell/document.h"

int32_t PhysicalLoopSource(ProjektInfo* p, int32_t start, int32_t length) {
  // With start 10000 and length 4000, a cursor at 9000 wins over one at 7000, and one at exactly
  // 6000 is too far back. Without a cursor the source begins at 8000.
  const int32_t earliest = std::max(0, start - length);
  PlayListEntry* best = nullptr;
  for (auto* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list); c; c = NextEntry(c)) {
    const int32_t at = c->ple_StartSample;
    if (at < start && at > earliest && (!best || start - at < start - best->ple_StartSample)) best = c;
  }
  return best ? best->ple_StartSample : std::max(0, start - length / 2);
}

int BuildPhysicalLoop(ProjektInfo* p) {
  if (!CheckPhysicalWritable(p)) return 0;
  const int32_t start = p->pi_RangeInfo.ri_Left, end = p->pi_RangeInfo.ri_Right;
  if (start >= end) return MsgNoRangeMarked();
  StoreRange(p, 1);
  RangeInfo source = p->pi_RangeInfo;
  source.ri_Left = PhysicalLoopSource(p, start, end - start);
  source.ri_Right = start;
  SetRangeInfo(p, &p->pi_RangeInfo, &source, 1);
  // Without the source in the clipboard, a crossfade would blend in whatever
  // the clipboard held before: the selection comes back untouched instead.
  if (!CopyRangeToClip(p)) {
    GetRange(p, 1);
    return 0;
  }
  RangeInfo atEnd = p->pi_RangeInfo;
  atEnd.ri_Left = atEnd.ri_Right = end;
  SetRangeInfo(p, &p->pi_RangeInfo, &atEnd, 1);
  const int done = CrossfadeWithClip(p);
  GetRange(p, 1);
  return done ? 1 : 0;
}
