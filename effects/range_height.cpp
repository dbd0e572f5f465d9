/*
 * Turns a dB level into symmetric value bounds on the current selection, leaving its time span as
 * it was.
 */
#include "effects/range_height.h"

#include <cmath>

#include "model/project/projekt.h"
#include "model/project/viewsection.h"
#include "model/store/sample.h"

namespace effects {

void SetRangeHeight(ProjektInfo* p, int dB) {
  if (!p) return;
  const SampleInfo* first = GetTrack(p, 0);
  if (!first) return;
  const double level = std::pow(10.0, dB / 20.0) * first->si_Max;
  // With si_Max 32767, -6 dB gives 16422.4, cut to 16422; +6 dB is held to 32767 before the cast.
  const int32_t bound = static_cast<int32_t>(std::trunc(std::fmin(level, static_cast<double>(first->si_Max))));
  RangeInfo shown = p->pi_RangeInfo;
  shown.ri_Upper = bound;
  shown.ri_Lower = -bound;
  SetRangeInfo(p, &p->pi_RangeInfo, &shown, 1);
  // The threshold's rectangle is what a later "previous selection" returns to.
  p->pi_PrevRangeInfo = p->pi_RangeInfo;
}

}  // namespace effects
