#pragma once
// The 32768-entry shaping table of the dynamics' distortion: entry i is the
// output for an input magnitude i (negative inputs use the mirrored entry).
// Shared by the dynamics effect and the mixer's channel strips. ui thread.
#include <cstdint>

constexpr int32_t kDistTableEntries = 32768;
constexpr int64_t kDistTableBytes = kDistTableEntries * 2;

// (Re)builds *table from the amount (percent, -100..100; 0 frees the table)
// and the level where saturation begins (dB, -100..0); values outside those
// ranges are held to them. The table is allocated (typed memory, temporary)
// when there is none. Returns 0 only when the allocation failed: *table is
// then null.
int BuildDynamicsTable(int32_t amount, int32_t distDb, int16_t** table);
// Frees a table built above and clears the pointer.
void FreeDynamicsTable(int16_t** table);
