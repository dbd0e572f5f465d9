#pragma once
// The punch markers of a VIP: a punch-in cursor "PI" and a punch-out cursor
// "PO" that bound what a punch recording keeps; at most one of each, the "PI"
// never behind the "PO". ui thread.
#include <cstdint>

struct ProjektInfo;
struct PlayListEntry;

// The first cursor (list order) whose flag word has a bit of mask; null when
// none or no project.
PlayListEntry* FindCursorByFlag(ProjektInfo* projekt, uint32_t mask);
// Sets "PI" (which 0) or "PO" (which 1) at the selection's edge, or while
// playing at the record position (shifted by half an automatic crossfade);
// a marker of the other kind that the new one would cross is removed. Gives
// the marker's name, null for no project or another which.
// (In the recorder's namespace: the shell's punch commands reach them
// through service wrappers of the same names.)
namespace record {
const char* SetPunchMarker(ProjektInfo* projekt, int which);
void RemovePunchMarkers(ProjektInfo* projekt);
}  // namespace record
// Swaps the roles of a crossed pair (the views reach it as OrderPunchMarkers).
void EngineOrderPunchMarkers(ProjektInfo* projekt);
// The punch position of the armed tracks' unit that handled the most buffers
// in punch mode (the first in track order on a tie); the play position when
// no such unit ran.
int32_t GetRecordPosition(ProjektInfo* projekt);
