#pragma once
// Change Sample Rate and DSP 4: a changed copy of a whole project written
// into a new project instead of a selection processed in place. Change
// Sample Rate resamples to the rate typed (linear, or a sinc of 24 or 64
// taps) under a file name the user chooses; DSP 4 resamples or stretches
// (phase vocoder, channel by channel) into "RESAMPLE" and, when pitch
// shifting, resamples that back into "PITCHSHF". Replacing the files of an
// existing project of such a name is asked (both names before anything is
// written); the copies are made under working names and take their names
// only once the whole run has succeeded, so a run that fails or is aborted
// leaves no new project, no files, and an old project of the name whole.
// ui thread.
#include <string>

struct ProjektInfo;

// The quality's taps: 1 linear (0), 2: 24, 3: 64.
int ChangeRateTaps(int quality);

void RunChangeSampleRate(ProjektInfo* projekt);
void RunTimestretchDSP4(ProjektInfo* projekt);

// Modes 0 and 1 resample (linear; the copy's rate is round(factor x rate)
// in mode 0 and 2, the project's in 1 and 3), 2 and 3 stretch (8-bit tracks
// by the splice stretcher, others by the vocoder at the quality of DSP 4);
// mode 2 then makes "PITCHSHF" from the copy at 1 / factor. The first new
// project, or null (refused, cancelled, failed or aborted: message given,
// nothing left, nothing replaced).
ProjektInfo* MakeDSP4Projekt(ProjektInfo* projekt, double factor, const std::string& name, int mode);
