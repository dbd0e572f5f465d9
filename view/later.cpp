/*
 * Gives the services the views call a do-nothing default: zero distances, false answers and empty
 * bodies. As the definitions are weak, an ordinary definition with the same signature replaces one
 * at link time; a differing signature would leave the default in use.
 */
#include "view/later.h"

#define TESS_WEAK __attribute__((weak))

TESS_WEAK int32_t GetPrevObjectEdgeDistance(ProjektInfo*, int32_t) { return 0; }
TESS_WEAK int32_t GetNextObjectEdgeDistance(ProjektInfo*, int32_t) { return 0; }
TESS_WEAK int32_t GetPrevCursorDistance(ProjektInfo*, int32_t) { return 0; }
TESS_WEAK int32_t GetNextCursorDistance(ProjektInfo*, int32_t) { return 0; }
TESS_WEAK void OrderPunchMarkers(ProjektInfo*) {}
TESS_WEAK void UpdateTimeDisplay(ProjektInfo*, int32_t) {}
TESS_WEAK bool IsRecording() { return false; }
TESS_WEAK void CmSendFileName(ProjektInfo*, const std::string&) {}
TESS_WEAK void ShowPlayRate(ProjektInfo*) {}
TESS_WEAK void RefreshTimeDisplay() {}
TESS_WEAK bool CompletePendingProjektOperation(ProjektInfo*) { return false; }
TESS_WEAK void LayoutHeaderControls(ProjektInfo*, const ViewLayout&) {}
