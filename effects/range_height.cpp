#include "effects/range_height.h"

#include <cmath>

#include "model/project/projekt.h"
#include "model/store/sample.h"

namespace effects {

void SetRangeHeight(ProjektInfo* p, int dB) {
  if (!p) return;
  const SampleInfo* first = GetTrack(p, 0);
  if (!first) return;
  const double level = std::pow(10.0, dB / 20.0) * first->si_Max;
  const int32_t bound = static_cast<int32_t>(std::lround(std::fmin(level, static_cast<double>(first->si_Max))));
  p->pi_PrevRangeInfo = p->pi_RangeInfo;
  p->pi_RangeInfo.ri_Upper = bound;
  p->pi_RangeInfo.ri_Lower = -bound;
}

}  // namespace effects
