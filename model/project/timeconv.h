#pragma once
// Times in milliseconds and in samples at a project's rate, both truncated
// towards zero. Any thread.
#include <cstdint>

#include "model/project/projekt.h"

inline int32_t MsToSamplesAtRate(int64_t ms, int32_t rate) {
  return static_cast<int32_t>(ms * rate / 1000);
}
inline int32_t SamplesToMsAtRate(int64_t samples, int32_t rate) {
  return rate > 0 ? static_cast<int32_t>(samples * 1000 / rate) : 0;
}
inline int32_t MsToSamples(const ProjektInfo* p, int64_t ms) { return MsToSamplesAtRate(ms, p->pi_Rate); }
inline int32_t SamplesToMs(const ProjektInfo* p, int64_t samples) {
  return SamplesToMsAtRate(samples, p->pi_Rate);
}
