// The engine's entry points the window calls, as stand-ins until the engine
// is linked. The program links the engine whole (see shell/ui), so its
// definitions take their place; the window library itself does not link it,
// which keeps tests of the areas above it free to simulate the engine.
#include "engine/playcontrol.h"

#define TESS_WEAK __attribute__((weak))

TESS_WEAK void TogglePlay(ProjektInfo*, int) {}
TESS_WEAK void SetPlayCursorHook(PlayCursorFn) {}
TESS_WEAK void SetScrubMouseHook(ScrubMouseFn) {}
