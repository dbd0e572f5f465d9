#pragma once
// Overview peak data: every track keeps two overview levels chained behind it
// (level 1 one peak per 128 values of the track, level 2 one per 128 values of
// level 1), so zoomed-out waveforms draw without touching the sample data.
// A level holds ceil(length / 128) values of its level below. ui thread.
#include <cstdint>

struct SampleInfo;
struct VPointer;
struct MMCKINFO;
struct WaveFormatPCM;

// Computes the values of [start, start + length) of a sample into its next
// level. The span is widened to whole groups of 128 and cut at the sample's
// end. Nothing for a sample without a next level (or one of length 0).
void CalcGraphicData(SampleInfo* sample, int32_t start, int32_t length, int withProgress);
// Both levels of one track after a change of [start, start + length) values.
void UpdateTrackGraphicData(SampleInfo* track, int32_t start, int32_t length, int withProgress);
// Level 2 rebuilt from the whole of level 1.
void RefreshTrackOverview(SampleInfo* track, int withProgress);

// The overview values of count samples in memory form (width bps) written
// through wr, one per group of 128 (the last group may be shorter). maxBelow
// is the largest value of the level below (8 bits: -128 counts as it).
void WritePeaks(const uint8_t* data, int32_t count, int bps, int32_t maxBelow, VPointer* wr);
// The same values into out (room for ceil(count / 128)); gives their number.
int32_t PeaksOf(const uint8_t* data, int32_t count, int bps, int32_t maxBelow, float* out);

// Called by the wave header readers; nothing follows from them.
void DumpChunkInfo(const MMCKINFO* chunk);
void DumpWaveFormat(const WaveFormatPCM* format);
