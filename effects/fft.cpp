#include "effects/fft.h"

#include <cmath>
#include <numbers>
#include <utility>

void MagnitudeFFT(double* re, double* im, int m) {
  if (m < 1 || m > 16) return;
  const int n = 1 << m;
  // m stages of radix-2 butterflies (a, b) -> (a + b, (a - b) e^-i theta),
  // the twiddle step doubling from stage to stage.
  for (int span = n / 2, step = 1; span >= 1; span /= 2, step *= 2) {
    const double angle = 2.0 * std::numbers::pi / n * step;
    for (int j = 0; j < span; j++) {
      const double wr = std::cos(angle * j), wi = -std::sin(angle * j);
      for (int a = j; a < n; a += 2 * span) {
        const int b = a + span;
        const double dr = re[a] - re[b], di = im[a] - im[b];
        re[a] += re[b];
        im[a] += im[b];
        re[b] = dr * wr - di * wi;
        im[b] = dr * wi + di * wr;
      }
    }
  }
  for (int i = 1, j = 0; i < n; i++) {
    int bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
  }
  for (int k = 0; k < n; k++) re[k] = std::hypot(re[k], im[k]) / n;
}
