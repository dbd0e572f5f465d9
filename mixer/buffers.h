#pragma once
// The working buffers of the mix records: the echo line of a track and the
// distortion tables of the dynamics, owned by their records. ui thread.
struct ProjektInfo;
struct SampleInfo;

// Frees the track's echo buffer and dynamics table; null does nothing.
void MixerFreeTrackMixBuffers(SampleInfo* track);
// The same for every track of the project, then the master's dynamics table.
void MixerFreeProjektMix(ProjektInfo* projekt);
