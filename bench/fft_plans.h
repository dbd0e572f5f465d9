#pragma once
// The benchmarks that transform run as the program does for a user: with
// measured FFT plans. Their wisdom goes to the run's own folder, and every
// length up to the largest a benchmark uses is planned here, before any
// timing starts, so that no figure holds the measuring.
#include <cstdint>
#include <vector>

#include "bench/bench_support.h"
#include "spectral/fft/fft.h"

namespace bench {

inline void MeasuredFFTPlans(int32_t largest = 1 << 16) {
  static int32_t planned = 0;
  if (planned == 0) UseMeasuredFFTPlans(Dir() + "/fft-wisdom/");
  if (largest <= planned) return;
  std::vector<float> v(static_cast<size_t>(largest) + 2, 0.0f);
  for (int32_t n = 2; n <= largest; n *= 2) {
    RealFFT(v.data(), n);
    InverseRealFFT(v.data(), n);
  }
  planned = largest;
}

}  // namespace bench
