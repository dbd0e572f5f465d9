#pragma once
// Object > Remove Silence: the quiet stretches of every 16-bit track's
// selection marked with a cursor pair, "S" where the quiet begins and "E"
// where the sound is back, so that the range commands can cut them. The scan
// runs on blocks of 1000 values with fixed levels. ui thread.
#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

constexpr int32_t kSilenceBlock = 1000;
constexpr int32_t kSilenceThreshold = 1000;
constexpr int32_t kSilenceMinLength = 5000;

// The command: its dialog, then the scan of every 16-bit track over the
// selection. 1 when it scanned (cursors or not).
int RemoveSilence(ProjektInfo* projekt);
// The scan of one track's values [first, end): a quiet stretch (block peaks
// not above threshold) longer than minLength values, measured up to the end
// of the first loud block after it, gets the cursor pair (positions in
// frames). A stretch still open at end gets none.
void ScanSilence(ProjektInfo* projekt, SampleInfo* track, int32_t first, int32_t end, int index, int tracks,
                 int32_t threshold, int32_t minLength);
