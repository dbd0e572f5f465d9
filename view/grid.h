#pragma once
// The arithmetic of the grid drawn over track sections: nice time steps in
// the project's unit, the tick positions of a section, the level lines of a
// physical track and the volume marks of a VIP track. ui thread.
#include <cstdint>
#include <string>
#include <vector>

struct ProjektInfo;
struct ViewSection;

// n rounded down by its leading digit to 1, 2 or 5 times its power of ten
// (NiceStep(370) = 200, NiceStep(9) = 5); 1 for n < 1.
int64_t NiceStep(int64_t n);
// A step in samples for a span of samples: a nice step in the project's unit
// (samples, ms, SMPTE frames, CD frames), truncated; never below 1.
int64_t GridStepForUnit(const ProjektInfo* projekt, int64_t span);

// The time ticks of a section and the step between them; empty when the
// snap grid asks for no ticks.
struct GridTicks {
  std::vector<int64_t> positions;
  double step = 0;
};
GridTicks ComputeGridTicks(const ProjektInfo* projekt, const ViewSection* section);

// The values of a physical track's level lines (0 and multiples of a nice
// step for 60 pixels within the window), in drawing order; empty for an
// empty window.
std::vector<int64_t> LevelLineValues(const ViewSection* section);
// "0" or "%-3.1f dB" below the full scale of a track of the given bits.
std::string LevelLineText(int64_t value, int bits);
// The volume values a VIP track's scale marks (by the section's height).
std::vector<double> VolumeMarkValues(const ViewSection* section);
// The attenuation text of a volume value ("-6 ", "+  0").
std::string VolumeMarkText(double value);
