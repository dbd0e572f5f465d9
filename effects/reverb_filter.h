#pragma once
// Fast Reverb and Simple Filter: two destructive effects that work in place
// on the selection of every track of a physical project after an undo copy,
// outside the effect dispatcher. Their settings live in TheSettings
// ("HallAnteil", "HallDecay", "HallRaum"; "LowPassCenter", "HighPassCenter",
// "BandPassCenter", "BandPassWidth", "PassSelect"). ui thread.
#include <array>
#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

// The five taps of the reverb for a track of c channels at rate r with
// amount (%), room (%) and early delay (ms): delays in sample values and
// gains as 16.16 fractions. The channel count enters every delay once, so a
// stereo room lies as far in frames as the mono one.
struct ReverbTaps {
  std::array<int32_t, 5> delay{};
  std::array<int32_t, 5> gain{};
};
ReverbTaps ReverbTapsFor(int channels, int32_t rate, int32_t amount, int32_t room, int32_t early);

// Runs the reverb over values [start, end) of a 16-bit track (others are
// left alone: the command refuses them). 1 when done or nothing to do; 0 when a tap lies past the
// track's end (61353, nothing changed), on abort or a pointer failure.
int ReverbTrack(SampleInfo* track, int32_t start, int32_t end, int index, int count, int32_t rate);

// The filters over values [start, end) of a track, each channel of an
// interleaved track with its own state; tracks of every width (floats at
// their own scale, unclipped). Cutoffs in Hz; the low- and high-pass are one-pole
// filters with k = exp(-2 pi fc / r).
int ResonanceFilterTrack(SampleInfo* track, int32_t start, int32_t end, int32_t rate, double centre,
                         double bandwidth);
int LowPassTrack(SampleInfo* track, int32_t start, int32_t end, int32_t rate, double cutoff);
int HighPassTrack(SampleInfo* track, int32_t start, int32_t end, int32_t rate, double cutoff);

// The resonance filter's coefficients (c1, the c2 term, c3).
struct ResonanceCoefficients {
  double c1, c2, c3;
};
ResonanceCoefficients ResonanceFor(double centre, double bandwidth, int32_t rate);

// The settings clamped to what the dialogs offer: amounts and cutoffs to
// their faders' ranges, a bandwidth of at least 1 Hz.
void ClampReverbSettings();
void ClampFilterSettings();

// The passes of the commands once their dialog has said OK: checks, the
// undo copy, every track, then the project's views and its HD file. 1 when
// run; 0 when refused.
int ApplyReverbEffect(ProjektInfo* projekt);
int ApplySimpleFilter(ProjektInfo* projekt);

// The checks of the commands before their dialog opens (reverb: writable,
// physical, 16-bit, a selection; filter: a project and a selection).
bool ReverbRefused(ProjektInfo* projekt);
bool FilterRefused(ProjektInfo* projekt);

// The commands: checks, dialog 117 / 118 (Cancel ends), the pass.
int RunReverbEffect(ProjektInfo* projekt);
int RunSimpleFilter(ProjektInfo* projekt);
