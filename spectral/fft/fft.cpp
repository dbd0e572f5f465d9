#include "spectral/fft/fft.h"

#include <fftw3.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "spectral/fft/twiddle.h"

namespace {

constexpr int kMaxOrder = 21;
static_assert(kMaxRealFFTSize == 1 << kMaxOrder);

// Plans by direction and order, made once with FFTW_ESTIMATE on the aligned
// scratch and kept for the life of the process. FFTW's planner is not
// thread-safe: like every caller, this runs on the ui thread only.
struct FFTPlans {
  fftwf_plan forward[kMaxOrder + 1] = {};
  fftwf_plan inverse[kMaxOrder + 1] = {};
  // An array whose alignment differs from the scratch's is transformed here,
  // so that the same plan (the same code path, the same bits) serves every
  // address. Grows to the largest n + 2 floats asked for and is kept.
  float* scratch = nullptr;
  size_t scratchFloats = 0;
  // FFTW's alignment of an array is its address modulo its SIMD alignment (a
  // power of two); learnt once from fftwf_alignment_of, so that the check
  // costs no call, and kept as a mask.
  uintptr_t alignmentMask = 0;
  bool alignmentKnown = false;
  int32_t made = 0;
};
FFTPlans Plans;

int OrderOf(int32_t n) {
  if (n < 2 || n > kMaxRealFFTSize || (n & (n - 1)) != 0) return 0;
  return std::countr_zero(static_cast<uint32_t>(n));
}

uintptr_t LearnAlignment(const float* aligned) {
  float* p = const_cast<float*>(aligned);
  int floats = 1;
  while (floats < 64 && fftwf_alignment_of(p + floats) != 0) floats++;
  return sizeof(float) * floats;
}

float* Scratch(int32_t n) {
  const size_t need = static_cast<size_t>(n) + 2;
  if (Plans.scratchFloats < need) {
    // fftwf_malloc gives every block the same (SIMD) alignment, so plans
    // made on the old block stay valid on the new one.
    fftwf_free(Plans.scratch);
    Plans.scratch = fftwf_alloc_real(need);
    Plans.scratchFloats = need;
    if (!Plans.alignmentKnown) {
      Plans.alignmentMask = LearnAlignment(Plans.scratch) - 1;
      Plans.alignmentKnown = true;
    }
  }
  return Plans.scratch;
}

fftwf_plan ForwardPlan(int order) {
  fftwf_plan& p = Plans.forward[order];
  if (!p) {
    float* s = Scratch(1 << order);
    p = fftwf_plan_dft_r2c_1d(1 << order, s, reinterpret_cast<fftwf_complex*>(s), FFTW_ESTIMATE);
    Plans.made++;
  }
  return p;
}

fftwf_plan InversePlan(int order) {
  fftwf_plan& p = Plans.inverse[order];
  if (!p) {
    float* s = Scratch(1 << order);
    p = fftwf_plan_dft_c2r_1d(1 << order, reinterpret_cast<fftwf_complex*>(s), s, FFTW_ESTIMATE);
    Plans.made++;
  }
  return p;
}

// Called only once a plan exists, so the alignment is known.
bool NeedsScratch(const float* data) { return (reinterpret_cast<uintptr_t>(data) & Plans.alignmentMask) != 0; }

void Forward(float* data, int order) {
  const int32_t n = 1 << order;
  fftwf_plan plan = ForwardPlan(order);
  float* buf = data;
  if (NeedsScratch(data)) {
    buf = Scratch(n);
    std::memcpy(buf, data, sizeof(float) * n);
  }
  fftwf_execute_dft_r2c(plan, buf, reinterpret_cast<fftwf_complex*>(buf));
  buf[1] = 0.0f;
  buf[n + 1] = 0.0f;
  if (buf != data) std::memcpy(data, buf, sizeof(float) * (n + 2));
}

void Inverse(float* data, int order) {
  const int32_t n = 1 << order;
  fftwf_plan plan = InversePlan(order);
  const float keepN = data[n], keepN1 = data[n + 1];
  float* buf = data;
  if (NeedsScratch(data)) {
    buf = Scratch(n);
    std::memcpy(buf, data, sizeof(float) * (n + 2));
  }
  // The imaginary parts of DC and Nyquist are not part of a real signal's
  // spectrum; the transform must not see whatever the caller left there.
  buf[1] = 0.0f;
  buf[n + 1] = 0.0f;
  fftwf_execute_dft_c2r(plan, reinterpret_cast<fftwf_complex*>(buf), buf);
  const float scale = 1.0f / static_cast<float>(n);
  if (buf == data) {
    for (int32_t i = 0; i < n; i++) data[i] *= scale;
  } else {
    for (int32_t i = 0; i < n; i++) data[i] = buf[i] * scale;
  }
  data[n] = keepN;
  data[n + 1] = keepN1;
}

}  // namespace

void RealFFT(float* data, int32_t n) {
  if (const int order = OrderOf(n)) Forward(data, order);
}

void InverseRealFFT(float* data, int32_t n) {
  if (const int order = OrderOf(n)) Inverse(data, order);
}

void RealFFTEx(float* data, int32_t n, float* sine, float* cosine, int32_t fill) {
  const int order = OrderOf(n);
  if (!order) return;
  if (fill == 1) FillTwiddleTables(n, sine, cosine, /*inverse=*/false);
  Forward(data, order);
}

void InverseRealFFTEx(float* data, int32_t n, float* sine, float* cosine, int32_t fill) {
  const int order = OrderOf(n);
  if (!order) return;
  if (fill == 1) FillTwiddleTables(n, sine, cosine, /*inverse=*/true);
  Inverse(data, order);
}

int32_t RealFFTTwiddleCount(int32_t n) { return OrderOf(n) ? TwiddleCount(n) : 0; }

int32_t RealFFTPlanCount() { return Plans.made; }
