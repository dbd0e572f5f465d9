/*
 * Mixes one track's samples into another's in place, either as a sum or as a halved sum. Both ways
 * cut the span to what the two tracks hold, open a read pointer on the source and a read-write
 * pointer on the target, and walk them in step, run by run. The target is changed as the walk
 * goes, so a result of 0 can leave it partly mixed; nothing is rolled back.
 */
#include "model/store/mixinto.h"

#include <algorithm>
#include <cstring>

#include "model/store/sample.h"
#include "model/store/vpointer.h"

namespace {

// Adds in 32 bits, so the sum cannot wrap before it is clipped: for 8 bits, 100 + 100 gives 200
// and is stored as 127.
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

// The halved sum of two values of T fits T again, so no clipping is needed. The shift rounds down,
// not towards zero: 3 and 0 give 1, -3 and 0 give -2.
template <typename T>
void Average(const uint8_t* from, uint8_t* to, int32_t n) {
  const T* a = reinterpret_cast<const T*>(from);
  T* b = reinterpret_cast<T*>(to);
  for (int32_t i = 0; i < n; ++i) b[i] = static_cast<T>((int32_t{a[i]} + int32_t{b[i]}) >> 1);
}

// The average over the span: 1 whole, 0 stopped or not read whole.
int AverageSpan(SampleInfo* source, SampleInfo* target, int32_t start, int32_t count, int textId,
                bool (*stop)()) {
  const int bps = target->si_BytesPerSample;
  if (source->si_BytesPerSample != bps || (bps != 1 && bps != 2)) return 0;
  count = std::min({count, source->si_Length - start, target->si_Length - start});
  // A negative start or an empty span counts as done, whereas AddTrackInto answers 0 to a negative
  // start.
  if (start < 0 || count <= 0) return 1;
  VPointer* rd = CreateSamplePointer(source, start, VP_READ, "PRIM", __LINE__, 0);
  if (!rd) return 0;
  VPointer* wr = CreateSamplePointer(target, start, VP_READ | VP_WRITE, "PRIM", __LINE__, 0);
  if (!wr) {
    FreeSamplePointer(rd, "PRIM", __LINE__);
    return 0;
  }
  if (textId) StartPointerProgress(wr, start, start + count, textId);
  int ok = 1;
  for (int32_t left = count; left > 0;) {
    // Runs averaged before a stop stay averaged; repeating the call over the same span would halve
    // them with the source again.
    if (stop && stop()) {
      ok = 0;
      break;
    }
    // The shortest of the three keeps both cursors inside their runs: with 1000 left and runs of
    // 300 and 500, 300 values are taken.
    const int32_t n = std::min({left, PointerRun(rd), PointerRun(wr)});
    if (bps == 1) Average<int8_t>(rd->vp_Cursor, wr->vp_Cursor, n);
    else Average<int16_t>(rd->vp_Cursor, wr->vp_Cursor, n);
    PointerAdvance(rd, n);
    PointerAdvance(wr, n);
    left -= n;
  }
  if (textId) EndPointerProgress();
  if (rd->vp_Failures || wr->vp_Failures) ok = 0;
  FreeSamplePointer(wr, "PRIM", __LINE__);
  FreeSamplePointer(rd, "PRIM", __LINE__);
  return ok;
}

}  // namespace

int AverageTrackInto(SampleInfo* source, SampleInfo* target, int32_t start, int32_t count, bool (*stop)()) {
  if (!source || !target) return 0;
  return AverageSpan(source, target, start, count, 61323, stop);
}

int AddTrackInto(SampleInfo* source, SampleInfo* target, int32_t sourceStart, int32_t targetStart,
                 int32_t count) {
  if (!source || !target || sourceStart < 0 || targetStart < 0) return 0;
  if (source->si_Length <= 0 || target->si_Length <= 0) return 1;
  // With 200 asked, 100 left in the source and 50 in the target, 50 are added.
  count = std::min({count, source->si_Length - sourceStart, target->si_Length - targetStart});
  if (count <= 0) return 1;
  const int bps = target->si_BytesPerSample;
  const bool sameWidth = source->si_BytesPerSample == bps;
  VPointer* rd = CreateSamplePointer(source, sourceStart, VP_READ, "PRIM", __LINE__, 0);
  if (!rd) return 0;
  const uint32_t writeMode = VP_READ | VP_WRITE;
  VPointer* wr = CreateSamplePointer(target, targetStart, writeMode, "PRIM", __LINE__, 0);
  if (!wr) {
    FreeSamplePointer(rd, "PRIM", __LINE__);
    return 0;
  }
  for (int32_t left = count; left > 0;) {
    const int32_t n = std::min({left, PointerRun(rd), PointerRun(wr)});
    if (!sameWidth) {
      for (int32_t i = 0; i < n; ++i) {
        // The sum goes through the sample calls because the widths differ; wr is read and written
        // at one position, then stepped.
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
  // Failures are looked at only after the whole span, before the pointers holding the counts are
  // freed.
  const int ok = rd->vp_Failures == 0 && wr->vp_Failures == 0;
  FreeSamplePointer(wr, "PRIM", __LINE__);
  FreeSamplePointer(rd, "PRIM", __LINE__);
  return ok;
}
