/*
 * Tests the marker bits of cursors and renumbers the markers in one pass over the list.
 */
#include "model/project/cdmarkers.h"

#include "model/base/pools.h"
#include "model/project/projekt.h"

bool IsCDTrackMarker(const PlayListEntry* m) { return m && (m->ple_Flags & CURSOR_CDTRACK); }
bool IsCDSubIndexMarker(const PlayListEntry* m) { return m && (m->ple_Flags & CURSOR_CDSUBINDEX); }
bool IsCDPauseMarker(const PlayListEntry* m) { return m && (m->ple_Flags & CURSOR_CDPAUSE); }

void model::RenumberCDMarkers(ProjektInfo* p) {
  if (!p) return;
  // Track, subindex, subindex, track, subindex become 1, 1/1, 1/2, 2, 2/1. A subindex before any
  // track gets track 0.
  int32_t track = 0, index = 0;
  for (auto* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list); c; c = NextEntry(c)) {
    if (IsCDTrackMarker(c)) {
      c->ple_LevelHigh = ++track;
      index = 0;
    } else if (IsCDSubIndexMarker(c)) {
      c->ple_LevelHigh = track;
      c->ple_LevelLow = ++index;
    }
  }
}
