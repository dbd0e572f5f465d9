#include "effects/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

TEST(MagnitudeFFTTest, ASineAndAnImpulseGiveTheirSpectra) {
  double re[512], im[512] = {};
  for (int i = 0; i < 512; i++) re[i] = std::sin(2 * std::numbers::pi * 37 * i / 512);
  MagnitudeFFT(re, im, 9);
  // Single precision inside: within float rounding of the largest bin.
  for (int k = 0; k < 512; k++) EXPECT_NEAR(re[k], k == 37 || k == 512 - 37 ? 0.5 : 0.0, 1e-6) << k;
  // sin gives X(k) = -i N/2 at k and its mirror +i N/2 at N - k.
  EXPECT_NEAR(im[37], -256.0, 256 * 1e-6);
  EXPECT_NEAR(im[512 - 37], 256.0, 256 * 1e-6);
  double impulse[8] = {8, 0, 0, 0, 0, 0, 0, 0}, zero[8] = {};
  MagnitudeFFT(impulse, zero, 3);
  for (double m : impulse) EXPECT_DOUBLE_EQ(m, 1.0);
  for (double i : zero) EXPECT_EQ(i, 0.0);
}

}  // namespace
