#pragma once
// Adding one track's sample data into another's: the sum is held within the
// value range of the target (8 and 16 bits clip; the 4-byte form adds as it
// is). ui thread.
#include <cstdint>

struct SampleInfo;

// Adds count values of source from sourceStart into target from targetStart,
// clamped to both lengths. Nothing for an empty track or a count of 0 or
// less. 1 when every value was added; 0 when no pointer could be had or a
// block of either could not be read.
int AddTrackInto(SampleInfo* source, SampleInfo* target, int32_t sourceStart, int32_t targetStart,
                 int32_t count);
