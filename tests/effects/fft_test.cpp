#include "effects/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

TEST(MagnitudeFFTTest, ASineAndAnImpulseGiveTheirSpectra) {
  double re[512], im[512] = {};
  for (int i = 0; i < 512; i++) re[i] = std::sin(2 * std::numbers::pi * 37 * i / 512);
  MagnitudeFFT(re, im, 9);
  for (int k = 0; k < 512; k++) EXPECT_NEAR(re[k], k == 37 || k == 512 - 37 ? 0.5 : 0.0, 1e-9) << k;
  double impulse[8] = {8, 0, 0, 0, 0, 0, 0, 0}, zero[8] = {};
  MagnitudeFFT(impulse, zero, 3);
  for (double m : impulse) EXPECT_DOUBLE_EQ(m, 1.0);
}

}  // namespace
