#pragma once
// The offline run of a chain over a stretch of a project: read in blocks,
// run through the chain, written back in place or behind the project's end.
// ui thread.
#include <cstdint>

struct ProjektInfo;
struct PlugInChain;

namespace plugins {

// Channels the project's audio gives a chain: 2 for an interleaved stereo
// first track or two mono tracks, 1 for one mono track, 0 when there are
// three or more tracks (nothing a chain can take).
int ProjektChainChannels(ProjektInfo* p);

// Runs the chain over [start, start + length) of the project and writes
// the output at target (start: in place; the project's end: a copy, the
// project grown by length). Output lines up with input: a chain reporting L
// frames of latency is fed L frames more (zeros past the stretch) and its
// first L dropped. An empty chain leaves the data exactly as it was. 1 when
// done; 0 when refused, aborted or failed.
// Reads n frames at frame position at of the project's audio into planar
// floats (the layout ProjektChainChannels names); false when it cannot.
bool ReadChainInput(ProjektInfo* p, int32_t at, int32_t n, float* const* channels);

int ApplyChainToProjekt(PlugInChain* chain, ProjektInfo* p, int32_t start, int32_t length, int32_t target);

}  // namespace plugins
