#pragma once
// The selection's value bounds set from a level in dB, so that its
// rectangle shows a threshold the user is choosing; installed for the
// editing dialogs by InstallEffects. ui thread.
#include "effects/install.h"  // InstallEffects

struct ProjektInfo;

namespace effects {
// Upper and lower bound become plus and minus 10^(dB / 20) of the first
// track's full scale (truncated, at most full scale), shown at once; the
// selection so set is also the previous one.
void SetRangeHeight(ProjektInfo* projekt, int dB);
}  // namespace effects
