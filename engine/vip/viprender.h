#pragma once
// One output buffer of a VIP for one play unit: the span the buffer covers
// (play window, loop, speed and direction), every track's objects mixed into
// the scratch and run through its channel strip, the tracks summed, the
// master chain. In float precision the mix is held in
// floats and converted once to 16 bits for reversal, resampler and ring; the
// 16-bit strip and master stages get a 16-bit copy only when a stage runs.
// ui thread.
#include <cstdint>

struct PlayUnit;
struct ProjektInfo;

// 1 on success or when the unit has nothing to render; 0 when a source could
// not be read (the caller ends playback).
int RenderVip(PlayUnit* unit, int ringIndex);
