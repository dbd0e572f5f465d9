#pragma once
// The equalizer on sample data: the cascade of the band engine's bands in
// use (effects/eq.h) over a span of a track, into another place of a track
// or, for the real-time test, into a play buffer, followed by the volume
// factor. Each channel of an interleaved stereo track has its own filter
// states. ui thread.
#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayUnit;

// Runs the cascade over values [start, end) of the source into the
// destination track from value address `destination` (without a buffer),
// or over TheEQEngine.readCount values from readPos into outBuffer as 16-bit
// values. Reset zeroes the filter states first. 1 done (also: nothing to
// do), 0 aborted, -1 when a sample pointer could not be made.
int ProcessEQ(SampleInfo* source, SampleInfo* dest, int32_t start, int32_t end, int32_t destination,
              int progressIndex, int progressCount, int16_t* outBuffer, int reset);
int ProcessEQBuffer(SampleInfo* source, SampleInfo* dest, int32_t start, int32_t end, int32_t destination,
                    int progressIndex, int progressCount, int16_t* outBuffer, int reset);

// The effect's run: every track of the source, frames [start, end), into
// the same track of the destination at frame `destination`, states reset
// for each track. 0 when refused (not 16-bit, read-only) or aborted.
int ApplyEQ(ProjektInfo* source, ProjektInfo* destination, int32_t start, int32_t end, int32_t dest);

// The real-time test's refill of the unit's buffer at pu_RingIndex: the
// first track of the test's project from the selection's start (the
// project's without one), the buffer written whole, the reading wrapping
// to the start at the selection's end; the filter states run on.
void SendOneBufferEQ(PlayUnit* unit);
// Begins a test of the project: the states reset, the reading at the start.
void BeginEQTest(ProjektInfo* projekt);
