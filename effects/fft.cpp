#include "effects/fft.h"

#include <cmath>
#include <vector>

#include "spectral/fft/fft.h"

void MagnitudeFFT(double* re, double* im, int m) {
  if (m < 1 || m > 16) return;
  const int n = 1 << m;
  // Kept between calls: the plots call this for every slice they draw.
  static std::vector<float> work;
  if (work.size() < static_cast<size_t>(n) + 2) work.resize(static_cast<size_t>(n) + 2);
  float* x = work.data();
  for (int i = 0; i < n; i++) x[i] = static_cast<float>(re[i]);
  RealFFT(x, n);
  const double scale = 1.0 / n;
  for (int k = 0; k <= n / 2; k++) {
    const double r = x[2 * k], i = x[2 * k + 1];
    re[k] = std::sqrt(r * r + i * i) * scale;
    im[k] = i;
  }
  // A real input's spectrum is conjugate-symmetric: X(N - k) = conj X(k).
  for (int k = n / 2 + 1; k < n; k++) {
    re[k] = re[n - k];
    im[k] = -im[n - k];
  }
}
