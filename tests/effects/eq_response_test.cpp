/*
 * Checks the norms and the response curve that CalcEQResponse stores in the engine against a
 * second calculation. ProbeSpectrum sends an impulse through a band's allpass and transforms the
 * result in double. The test derives the band's norm from that spectrum, adds up the bands in dB
 * and compares 257 points at three sample rates. CalcEQResponse has to run first, because the
 * probe uses the pole, cosine and mix it has worked out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "effects/eq.h"
#include "tests/support/core_fixture.h"

namespace {

using EQResponseTest = CoreTest;

// The band's impulse response as the engine measures it (its law and its
// constants, in float), and its DFT magnitudes / 512 in double.
std::vector<double> ProbeSpectrum(const EQBandEntry& b) {
  const float d = b.eb_Pole, c = b.eb_Cos, k = b.eb_Mix;
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  std::vector<double> probe(512);
  for (int i = 0; i < 512; i++) {
    const float x = i == 0 ? 10000.0f : 0.0f;
    const float y = d * (x - y2) + (1 + d) * c * (x1 - y1) + x2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = std::fabs(y) < 0.001f ? 0.0f : y;
    probe[i] = (1 - k) * (x - y) + k * (x + y);
  }
  std::vector<double> mag(257);
  for (int f = 0; f <= 256; f++) {
    double re = 0, im = 0;
    for (int i = 0; i < 512; i++) {
      re += probe[i] * std::cos(2 * std::numbers::pi * f * i / 512);
      im -= probe[i] * std::sin(2 * std::numbers::pi * f * i / 512);
    }
    mag[f] = std::hypot(re, im) / 512;
  }
  return mag;
}

TEST_F(EQResponseTest, NormsAndResponseMatchADoubleTransformOfTheProbe) {
  struct Band {
    float freq, q, level;
  };
  const Band bands[] = {{60, 1, 12}, {300, 4, -20}, {2000, 0.5f, 6}, {6000, 10, -9}, {16000, 2, 20}};
  for (int rate : {44100, 22050, 96000}) {
    SCOPED_TRACE(rate);
    EQEngine& e = TheEQEngine;
    e = EQEngine{};
    for (const Band& b : bands) {
      EQBandEntry& entry = e.bands[e.bandCount++];
      entry.eb_Freq = b.freq;
      entry.eb_Level = b.level;
      entry.eb_Width = b.level > 0 ? b.freq / b.q : 2 * b.freq / b.q;
    }
    CalcEQResponse(rate);
    std::vector<double> response(257, 0.0);
    for (int i = 0; i < e.bandCount; i++) {
      const EQBandEntry& b = e.bands[i];
      const std::vector<double> mag = ProbeSpectrum(b);
      // The reference bin lies at the end of the spectrum away from the band, where the band
      // hardly acts. At 44100 Hz the border is 5512.5 Hz, so the 6000 Hz band uses bin 0 and the
      // 2000 Hz band bin 255.
      const double reference = b.eb_Freq >= rate / 8.0 ? mag[0] : mag[255];
      const double norm = 10000.0 / (reference * 512);
      EXPECT_NEAR(b.eb_Norm, norm, 1e-5 * norm) << "band " << i;
      for (int k = 0; k < 257; k++)
        response[k] += 20.0 * std::log10(std::max(mag[k] * norm, 0.01) / (10000.0 / 512));
    }
    double worst = 0;
    for (int k = 0; k < 257; k++) worst = std::max(worst, std::fabs(e.response[k] - response[k]));
    EXPECT_LT(worst, 0.001) << "dB";
  }
}

}  // namespace
