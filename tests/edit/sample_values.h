#pragma once
// Sample values of a track written and read in one call, for the tests of the
// destructive sample commands.
#include <cstdint>
#include <vector>

#include "model/store/sample.h"
#include "model/store/vpointer.h"

namespace sample_values {

using Values = std::vector<int>;

// The values from value position at on; the overview follows.
inline void Fill(SampleInfo* t, const Values& v, int32_t at = 0) {
  VPointer* vp = CreateVPointer(t, at, VP_WRITE, t->si_BytesPerSample, "TEST", __LINE__, 0);
  for (int x : v) WriteSample(vp, static_cast<float>(x));
  FreeVPointer(vp, "TEST", __LINE__);
}

// n values from at on (all up to the end for n < 0).
inline Values Read(SampleInfo* t, int32_t at = 0, int32_t n = -1) {
  if (n < 0) n = t->si_Length - at;
  Values out;
  VPointer* vp = CreateVPointer(t, at, VP_READ, t->si_BytesPerSample, "TEST", __LINE__, 0);
  for (int32_t i = 0; i < n; ++i) out.push_back(static_cast<int>(ReadSample(vp)));
  FreeVPointer(vp, "TEST", __LINE__);
  return out;
}

// The same with float values, for the effects that keep a fraction.
using Floats = std::vector<float>;

inline void FillF(SampleInfo* t, const Floats& v, int32_t at = 0) {
  VPointer* vp = CreateVPointer(t, at, VP_WRITE, t->si_BytesPerSample, "TEST", __LINE__, 0);
  for (float x : v) WriteSample(vp, x);
  FreeVPointer(vp, "TEST", __LINE__);
}

inline Floats ReadF(SampleInfo* t, int32_t at = 0, int32_t n = -1) {
  if (n < 0) n = t->si_Length - at;
  Floats out;
  VPointer* vp = CreateVPointer(t, at, VP_READ, t->si_BytesPerSample, "TEST", __LINE__, 0);
  for (int32_t i = 0; i < n; ++i) out.push_back(ReadSample(vp));
  FreeVPointer(vp, "TEST", __LINE__);
  return out;
}

}  // namespace sample_values
