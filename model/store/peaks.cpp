/*
 * Scans sample buffers for their lowest and highest values, in vector rounds where SSE2 is there,
 * and turns 16-bit data into one peak magnitude per 128 values. The scanners read the extremes
 * passed in through lo and hi, widen them and write them back, so callers must set both first. A
 * plain loop takes over at the index where the vector rounds stop. The group functions instead
 * begin each group at zero, and GroupPeaks16 picks their variant by processor.
 */
#include "model/store/peaks.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/sys/sys.h"

namespace {

#if defined(__SSE2__)
// Horizontal extremes of eight 16-bit lanes.
inline int16_t HMax16(__m128i m) {
  // Swaps the 64-bit halves, then the neighbouring 32-bit lanes, then moves the upper 16 bits of a
  // lane down. Only lane 0 is read at the end, so the zeros the shift brings into the odd lanes do
  // no harm.
  m = _mm_max_epi16(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
  m = _mm_max_epi16(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
  m = _mm_max_epi16(m, _mm_srli_epi32(m, 16));
  return static_cast<int16_t>(_mm_cvtsi128_si32(m));
}
inline int16_t HMin16(__m128i m) {
  m = _mm_min_epi16(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
  m = _mm_min_epi16(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
  m = _mm_min_epi16(m, _mm_srli_epi32(m, 16));
  return static_cast<int16_t>(_mm_cvtsi128_si32(m));
}
inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
#endif

}  // namespace

void MinMax16(const int16_t* v, int64_t n, int16_t* lo, int16_t* hi) {
  int16_t l = *lo, h = *hi;
  int64_t i = 0;
#if defined(__SSE2__)
  if (n >= 16) {
    // Two accumulators per extreme, one for each load of a round. Both start from the value passed
    // in; counting it twice changes no minimum or maximum.
    __m128i l0 = _mm_set1_epi16(l), l1 = l0, h0 = _mm_set1_epi16(h), h1 = h0;
    for (; i + 16 <= n; i += 16) {
      const __m128i a = Load(v + i), b = Load(v + i + 8);
      l0 = _mm_min_epi16(l0, a);
      h0 = _mm_max_epi16(h0, a);
      l1 = _mm_min_epi16(l1, b);
      h1 = _mm_max_epi16(h1, b);
    }
    l = HMin16(_mm_min_epi16(l0, l1));
    h = HMax16(_mm_max_epi16(h0, h1));
  }
#endif
  // The values after the last full round, or all of them without SSE2: for n = 37 the rounds stop
  // at i = 32 and five are left.
  for (; i < n; ++i) {
    l = std::min(l, v[i]);
    h = std::max(h, v[i]);
  }
  *lo = l;
  *hi = h;
}

void MinMax8(const int8_t* v, int64_t n, int8_t* lo, int8_t* hi) {
  int8_t l = *lo, h = *hi;
  int64_t i = 0;
#if defined(__SSE2__)
  if (n >= 16) {
    // SSE2 compares bytes only unsigned: the sign bit flipped orders signed
    // bytes as unsigned ones.
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
    // The extremes passed in are flipped like the data, or they would compare in the wrong order:
    // -128 becomes 0x00, 0 becomes 0x80 and 127 becomes 0xFF.
    __m128i lv = _mm_xor_si128(_mm_set1_epi8(l), flip), hv = _mm_xor_si128(_mm_set1_epi8(h), flip);
    for (; i + 16 <= n; i += 16) {
      const __m128i a = _mm_xor_si128(Load(v + i), flip);
      lv = _mm_min_epu8(lv, a);
      hv = _mm_max_epu8(hv, a);
    }
    alignas(16) uint8_t ls[16], hs[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(ls), lv);
    _mm_store_si128(reinterpret_cast<__m128i*>(hs), hv);
    // Neutral starts for unsigned bytes; the values passed in already sit in the lanes.
    uint8_t ul = 0xFF, uh = 0;
    for (int k = 0; k < 16; ++k) {
      ul = std::min(ul, ls[k]);
      uh = std::max(uh, hs[k]);
    }
    l = static_cast<int8_t>(ul ^ 0x80);
    h = static_cast<int8_t>(uh ^ 0x80);
  }
#endif
  for (; i < n; ++i) {
    l = std::min(l, v[i]);
    h = std::max(h, v[i]);
  }
  *lo = l;
  *hi = h;
}

void MinMaxF(const float* v, int64_t n, float* lo, float* hi) {
  float l = *lo, h = *hi;
  int64_t i = 0;
#if defined(__SSE2__)
  if (n >= 8) {
    // _mm_max_ps(x, h) is x > h ? x : h, as std::max(h, x): a NaN x keeps h,
    // and of two equal values (+0 and -0) the one held stays.
    __m128 l0 = _mm_set1_ps(l), l1 = l0, h0 = _mm_set1_ps(h), h1 = h0;
    for (; i + 8 <= n; i += 8) {
      const __m128 a = _mm_loadu_ps(v + i), b = _mm_loadu_ps(v + i + 4);
      // The held extreme has to stay the second operand, which these instructions return when
      // either is NaN; swapped, a NaN in the data would replace it.
      l0 = _mm_min_ps(a, l0);
      h0 = _mm_max_ps(a, h0);
      l1 = _mm_min_ps(b, l1);
      h1 = _mm_max_ps(b, h1);
    }
    alignas(16) float ls[8], hs[8];
    _mm_store_ps(ls, l0);
    _mm_store_ps(ls + 4, l1);
    _mm_store_ps(hs, h0);
    _mm_store_ps(hs + 4, h1);
    // Each lane started from the value given and moved only to a strictly
    // smaller (larger) one, so the lanes' extremes are those of the plain loop.
    for (int k = 0; k < 8; ++k) {
      l = std::min(l, ls[k]);
      h = std::max(h, hs[k]);
    }
  }
#endif
  for (; i < n; ++i) {
    l = std::min(l, v[i]);
    h = std::max(h, v[i]);
  }
  *lo = l;
  *hi = h;
}

// Counts in frames, so v must hold 2 * frames values and a vector round of 8 frames takes 16 of
// them.
void MinMaxStereo16(const int16_t* v, int64_t frames, int16_t lo[2], int16_t hi[2]) {
  int16_t ll = lo[0], lr = lo[1], hl = hi[0], hr = hi[1];
  int64_t f = 0;
#if defined(__SSE2__)
  if (frames >= 8) {
    // Even lanes hold the left channel, odd lanes the right.
    __m128i l0 = _mm_setr_epi16(ll, lr, ll, lr, ll, lr, ll, lr), l1 = l0;
    __m128i h0 = _mm_setr_epi16(hl, hr, hl, hr, hl, hr, hl, hr), h1 = h0;
    for (; f + 8 <= frames; f += 8) {
      const __m128i a = Load(v + 2 * f), b = Load(v + 2 * f + 8);
      l0 = _mm_min_epi16(l0, a);
      h0 = _mm_max_epi16(h0, a);
      l1 = _mm_min_epi16(l1, b);
      h1 = _mm_max_epi16(h1, b);
    }
    __m128i l = _mm_min_epi16(l0, l1), h = _mm_max_epi16(h0, h1);
    // Folding by whole 32-bit lanes keeps the channels apart.
    l = _mm_min_epi16(l, _mm_shuffle_epi32(l, _MM_SHUFFLE(1, 0, 3, 2)));
    // The last fold of HMin16, by 16 bits, is left out: here it would mix left with right. Lanes 0
    // and 1 now hold the two channels.
    l = _mm_min_epi16(l, _mm_shuffle_epi32(l, _MM_SHUFFLE(2, 3, 0, 1)));
    h = _mm_max_epi16(h, _mm_shuffle_epi32(h, _MM_SHUFFLE(1, 0, 3, 2)));
    h = _mm_max_epi16(h, _mm_shuffle_epi32(h, _MM_SHUFFLE(2, 3, 0, 1)));
    // The extract gives the lane zero-extended: -1 arrives as 65535, and the cast restores the
    // sign.
    ll = static_cast<int16_t>(_mm_extract_epi16(l, 0));
    lr = static_cast<int16_t>(_mm_extract_epi16(l, 1));
    hl = static_cast<int16_t>(_mm_extract_epi16(h, 0));
    hr = static_cast<int16_t>(_mm_extract_epi16(h, 1));
  }
#endif
  for (; f < frames; ++f) {
    ll = std::min(ll, v[2 * f]);
    hl = std::max(hl, v[2 * f]);
    lr = std::min(lr, v[2 * f + 1]);
    hr = std::max(hr, v[2 * f + 1]);
  }
  lo[0] = ll, lo[1] = lr, hi[0] = hl, hi[1] = hr;
}

void GroupPeaks16Baseline(const int16_t* v, int64_t n, int32_t* out) {
  constexpr int64_t kGroup = 128;
  int64_t at = 0;
#if defined(__SSE2__)
  // -32768 negated in 16 bits wraps to itself; raised to -32767 first it yields 32767, as in
  // Magnitude16.
  const __m128i floor = _mm_set1_epi16(-32767);
  for (; at + kGroup <= n; at += kGroup) {
    const int16_t* g = v + at;
    __m128i h0 = _mm_setzero_si128(), h1 = h0, l0 = h0, l1 = h0;
    for (int k = 0; k < kGroup; k += 16) {
      const __m128i a = Load(g + k), b = Load(g + k + 8);
      h0 = _mm_max_epi16(h0, a);
      l0 = _mm_min_epi16(l0, a);
      h1 = _mm_max_epi16(h1, b);
      l1 = _mm_min_epi16(l1, b);
    }
    // max(hi, -max(lo, -32767)) lane by lane, then across the lanes: the
    // lows start at 0, so every lane's magnitude is at least 0.
    const __m128i lo = _mm_max_epi16(_mm_min_epi16(l0, l1), floor);
    const __m128i m = _mm_max_epi16(_mm_max_epi16(h0, h1), _mm_sub_epi16(_mm_setzero_si128(), lo));
    *out++ = HMax16(m);
  }
#endif
  // After the vector loop only a short last group can be left: for n = 300 it starts at 256 and
  // has 44 values. Without SSE2 this loop does every group.
  for (; at < n; at += kGroup) {
    int16_t lo = 0, hi = 0;
    MinMax16(v + at, std::min(kGroup, n - at), &lo, &hi);
    *out++ = Magnitude16(lo, hi);
  }
}

#if defined(__x86_64__) || defined(__i386__)
// The same groups sixteen lanes at a time; the short last group goes by the
// baseline, which starts every group afresh.
__attribute__((target("avx2"))) void GroupPeaks16Avx2(const int16_t* v, int64_t n, int32_t* out) {
  constexpr int64_t kGroup = 128;
  const __m256i floor = _mm256_set1_epi16(-32767);
  int64_t at = 0;
  for (; at + kGroup <= n; at += kGroup) {
    const int16_t* g = v + at;
    __m256i h0 = _mm256_setzero_si256(), h1 = h0, l0 = h0, l1 = h0;
    for (int k = 0; k < kGroup; k += 32) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g + k));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g + k + 16));
      h0 = _mm256_max_epi16(h0, a);
      l0 = _mm256_min_epi16(l0, a);
      h1 = _mm256_max_epi16(h1, b);
      l1 = _mm256_min_epi16(l1, b);
    }
    const __m256i lo = _mm256_max_epi16(_mm256_min_epi16(l0, l1), floor);
    const __m256i m = _mm256_max_epi16(_mm256_max_epi16(h0, h1), _mm256_sub_epi16(_mm256_setzero_si256(), lo));
    *out++ = HMax16(_mm_max_epi16(_mm256_castsi256_si128(m), _mm256_extracti128_si256(m, 1)));
  }
  // out has moved past the finished groups and at is a multiple of 128, so the groups line up;
  // with n - at of 0 the baseline writes nothing.
  GroupPeaks16Baseline(v + at, n - at, out);
}
#else
void GroupPeaks16Avx2(const int16_t* v, int64_t n, int32_t* out) { GroupPeaks16Baseline(v, n, out); }
#endif

// Chosen at run time: the wide variant is compiled for AVX2 whatever the build targets, and a
// processor without it would stop on an illegal instruction.
void GroupPeaks16(const int16_t* v, int64_t n, int32_t* out) {
  if (HasWideVectors()) GroupPeaks16Avx2(v, n, out);
  else GroupPeaks16Baseline(v, n, out);
}
