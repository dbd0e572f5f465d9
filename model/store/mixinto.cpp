#include "model/store/mixinto.h"

#include <algorithm>
#include <cstring>

#include "model/store/sample.h"
#include "model/store/vpointer.h"

namespace {

template <typename T, int32_t kLow, int32_t kHigh>
void AddClipped(const uint8_t* from, uint8_t* to, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    T a, b;
    std::memcpy(&a, from + i * sizeof(T), sizeof(T));
    std::memcpy(&b, to + i * sizeof(T), sizeof(T));
    const int32_t sum = std::clamp<int32_t>(int32_t{a} + int32_t{b}, kLow, kHigh);
    const T out = static_cast<T>(sum);
    std::memcpy(to + i * sizeof(T), &out, sizeof(T));
  }
}

void AddFloat(const uint8_t* from, uint8_t* to, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    float a, b;
    std::memcpy(&a, from + i * sizeof(float), sizeof(float));
    std::memcpy(&b, to + i * sizeof(float), sizeof(float));
    b += a;
    std::memcpy(to + i * sizeof(float), &b, sizeof(float));
  }
}

}  // namespace

int AddTrackInto(SampleInfo* source, SampleInfo* target, int32_t sourceStart, int32_t targetStart,
                 int32_t count) {
  if (!source || !target || sourceStart < 0 || targetStart < 0) return 0;
  if (source->si_Length <= 0 || target->si_Length <= 0) return 1;
  count = std::min({count, source->si_Length - sourceStart, target->si_Length - targetStart});
  if (count <= 0) return 1;
  const int bps = target->si_BytesPerSample;
  const bool sameWidth = source->si_BytesPerSample == bps;
  VPointer* rd = CreateSamplePointer(source, sourceStart, VP_READ, "PRIM", __LINE__, 0);
  if (!rd) return 0;
  const uint32_t writeMode = VP_READ | VP_WRITE | (target->si_Overview ? VP_OVERVIEW : 0);
  VPointer* wr = CreateSamplePointer(target, targetStart, writeMode, "PRIM", __LINE__, 0);
  if (!wr) {
    FreeSamplePointer(rd, "PRIM", __LINE__);
    return 0;
  }
  for (int32_t left = count; left > 0;) {
    const int32_t n = std::min({left, PointerRun(rd), PointerRun(wr)});
    if (!sameWidth) {
      for (int32_t i = 0; i < n; ++i) {
        PokeSample(wr, PeekSample(wr) + ReadSample(rd));
        SkipSample(wr);
      }
    } else {
      switch (bps) {
        case 1: AddClipped<int8_t, -128, 127>(rd->vp_Cursor, wr->vp_Cursor, n); break;
        case 2: AddClipped<int16_t, -32768, 32767>(rd->vp_Cursor, wr->vp_Cursor, n); break;
        default: AddFloat(rd->vp_Cursor, wr->vp_Cursor, n); break;
      }
      PointerAdvance(rd, n);
      PointerAdvance(wr, n);
    }
    left -= n;
  }
  const int ok = rd->vp_Failures == 0 && wr->vp_Failures == 0;
  FreeSamplePointer(wr, "PRIM", __LINE__);
  FreeSamplePointer(rd, "PRIM", __LINE__);
  return ok;
}
