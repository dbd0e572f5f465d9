#pragma once
// The benchmarks that transform run as the program does for a user on a
// machine where it ran before: with measured FFT plans and the wisdom an
// earlier run left. That run is a forked copy of the benchmark, which uses
// every length up to the largest a benchmark needs (measured under the time
// limit, then again without it in the background) and waits for its
// measuring; its wisdom goes to the run's own folder. Every length is then
// planned here from that wisdom, before any timing starts, so that no figure
// holds the measuring.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "spectral/fft/fft.h"

namespace bench {

// The signal every FFT row transforms: n values in [-1, 1) from a generator
// seeded by n, with room for the spectrum's two extra values.
inline std::vector<float> FFTInput(int32_t n) {
  std::mt19937 gen(n);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  std::vector<float> v(static_cast<size_t>(n) + 2);
  for (int32_t i = 0; i < n; i++) v[i] = d(gen);
  return v;
}

inline void UseLengths(int32_t largest) {
  std::vector<float> v(static_cast<size_t>(largest) + 2, 0.0f);
  for (int32_t n = 2; n <= largest; n *= 2) {
    RealFFT(v.data(), n);
    InverseRealFFT(v.data(), n);
  }
}

inline void MeasuredFFTPlans(int32_t largest = 1 << 16) {
  static int32_t planned = 0;
  if (largest <= planned) return;
  const std::string folder = Dir() + "/fft-wisdom/";
  const pid_t earlier = fork();
  if (earlier == 0) {
    UseMeasuredFFTPlans(folder);
    UseLengths(largest);
    WaitForFFTMeasuring();
    _exit(0);
  }
  int status = 0;
  if (earlier > 0) waitpid(earlier, &status, 0);
  UseMeasuredFFTPlans(folder);
  UseLengths(largest);
  planned = largest;
}

}  // namespace bench
