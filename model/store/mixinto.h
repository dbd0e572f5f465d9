#pragma once
// Adding one track's sample data into another's: the sum is held within the
// value range of the target (8 and 16 bits clip; the 4-byte form adds as it
// is); and averaging one track into another. ui thread.
#include <cstdint>

struct SampleInfo;

// Adds count values of source from sourceStart into target from targetStart,
// clamped to both lengths. Nothing for an empty track or a count of 0 or
// less. 1 when every value was added; 0 when no pointer could be had or a
// block of either could not be read.
int AddTrackInto(SampleInfo* source, SampleInfo* target, int32_t sourceStart, int32_t targetStart,
                 int32_t count);

// Replaces each target value of [start, start + count) by (target + source)
// shifted right by 1, for 8- and 16-bit tracks of one width; the target's
// overview follows its new values. Progress "Mixing". stop, when given, is asked
// once per run of values; 1 when every value was averaged, 0 when stopped,
// when the widths differ or are not 8 or 16 bits, when no pointer could be
// had or a block could not be read.
int AverageTrackInto(SampleInfo* source, SampleInfo* target, int32_t start, int32_t count,
                     bool (*stop)() = nullptr);
