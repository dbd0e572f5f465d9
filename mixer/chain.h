#pragma once
// The two real-time chains the VIP renderer runs once per output buffer:
// a track's channel strip (plug-ins, EQ, echo, dynamics, shaping) and the
// master's (plug-ins, gain, width, EQ, dynamics, shaping, AUX returns).
// Stages at their neutral setting are skipped. In place on interleaved
// stereo 16-bit buffers; nothing is allocated or locked. ui thread.
#include <cstdint>

struct ProjektInfo;
struct DynamicsRecord;

// channels is the track's (1 or 2); buffer its interleaved stereo scratch
// buffer, of which a mono track uses its own side (even index left, odd
// right); mono is a scratch of frames samples for the mono plug-in path, or
// null. Afterwards ClipCountLeft and ClipCountRight hold the track's clips.
void ProcessTrackChain(ProjektInfo* projekt, int trackIndex, int channels, int16_t* buffer, int16_t* mono,
                       int32_t frames);
// The summed output; ringIndex and playSpeed go to the AUX sends.
void ProcessMasterChain(ProjektInfo* projekt, int16_t* buffer, int32_t frames, int ringIndex, double playSpeed);

// Whether the dynamics run: a ratio other than 1 or a gate above -100 dB.
bool DynamicsActive(const DynamicsRecord& dynamics);
