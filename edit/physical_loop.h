#pragma once
// Effects > Build Physical Loop: the material just before the selection is
// crossfaded into the selection's end, so the selection loops without a
// click. ui thread.
#include <cstdint>

struct ProjektInfo;

// Where the crossfade's source begins: the cursor closest before start but
// no further back than one length, else half a length before start (never
// below 0).
int32_t PhysicalLoopSource(ProjektInfo* projekt, int32_t start, int32_t length);
// 1 when the loop was built. The selection is kept as range 1 and is the
// selection again afterwards, also when the source cannot be copied (then
// nothing is crossfaded).
int BuildPhysicalLoop(ProjektInfo* projekt);
