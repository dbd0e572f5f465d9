// The spectral noise reduction: the kernel's gain rule and mix against a
// plain reference, the profile estimation against a double reference for
// every frame row, the profiles by the noise sample's layout and when they
// are estimated again, and a run that takes the noise out of a tone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "res/strings.h"
#include "spectral/curve_ops.h"
#include "spectral/fft_curves.h"
#include "spectral/bin_ops.h"
#include "spectral/noise_reduction.h"
#include "spectral/nr_presets.h"
#include "spectral/sample_io.h"
#include "tests/spectral/spectral_fixture.h"

namespace {

class NoiseReductionTest : public SpectralTest {
 protected:
  void SetUp() override {
    SpectralTest::SetUp();
    spectral::AllocNRBuffers();
    ASSERT_EQ(TheNRState.buffersReady, 1);
  }
  // The bins of a real frame (n + 2 floats) as complex values.
  static std::vector<std::complex<double>> Bins(const std::vector<float>& f, int32_t n) {
    std::vector<std::complex<double>> b(static_cast<size_t>(n / 2 + 1));
    for (int32_t k = 0; k <= n / 2; ++k) b[k] = {f[2 * k], f[2 * k + 1]};
    return b;
  }
};

struct KernelCase {
  const char* name;
  int16_t attack, release, smooth, mix;
};

// With no smoothing the output is the gain rule (or its mix with the dry
// spectrum) exactly; with smoothing a closed bin keeps only (0.01, 0.01).
TEST_F(NoiseReductionTest, KernelGainRuleAndMixMatchAPlainReference) {
  const int32_t n = 2048;
  FFTSettings.Resolution = n;
  AllocFFTFilterBuffers();
  ASSERT_TRUE(FFTStoreFits(n));
  const KernelCase cases[] = {{"plain", 0, 0, 0, 40},     {"dry", 0, 0, 0, 0},
                              {"tenth dry", 0, 0, 0, 20}, {"smooth 1 at 2048", 0, 0, 1, 40},
                              {"attack", 50, 0, 0, 40}};
  const std::vector<float> signal = Noise(n, 3000.0f, 7);
  for (const KernelCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (int32_t k = 0; k < TheNRState.noiseMono.size(); ++k)
      TheNRState.noiseMono[k] = k % 3 == 0 ? 0.0f : 40000.0f + 30.0f * k;
    TheNRState.noiseMono[5] = 1e9f;  // a bin of pure noise
    TheNRState.previousGains[0].Clear();
    NRSmooth.ns_Attack = c.attack;
    NRSmooth.ns_Release = c.release;
    NRSmooth.ns_Smooth = c.smooth;
    NRSmooth.ns_Mix = c.mix;
    NRParams.nf_Strength = 4.0f;
    std::vector<float> frame(signal);
    frame.resize(n + 2, 0.0f);
    std::vector<float> dryFrame(frame);
    EngineForwardFFT(dryFrame.data(), n);
    const auto dry = Bins(dryFrame, n);
    std::vector<float> bins1(n + 2);
    NoiseReductionKernel(frame.data(), n, n / 2, bins1.data(), bins1.data(), NoiseChannel::Mono);
    EngineForwardFFT(frame.data(), n);
    const auto got = Bins(frame, n);
    const double q = std::pow(10.0, -c.mix / 20.0);
    double peak = 0;
    for (const auto& x : dry) peak = std::max(peak, std::abs(x));
    for (int32_t k = 0; k < n / 2; ++k) {
      std::complex<double> x = dry[k];
      double g = std::max(0.0, 1.0 - 2.0 * TheNRState.noiseMono[k] / std::abs(x));
      if (g == 0.0 && (c.attack || c.smooth)) x = {0.01, 0.01};
      if (c.attack) g = (1.0 - c.attack * 0.009803922) * g;  // rising from 0
      const std::complex<double> want = c.mix == 40 ? g * x : q * dry[k] + (1 - q) * g * x;
      ASSERT_NEAR(std::abs(got[k] - want), 0.0, 2e-4 * peak) << "bin " << k;
    }
    if (c.mix == 40 && !c.attack && !c.smooth) { EXPECT_NEAR(std::abs(got[5]), 0.0, 1e-6 * peak); }
  }
}

// A silent bin never becomes NaN: gain 0, or 1 when its profile is 0.
TEST_F(NoiseReductionTest, SilentFrameStaysFinite) {
  const int32_t n = 2048;
  FFTSettings.Resolution = n;
  AllocFFTFilterBuffers();
  for (int16_t smooth : {0, 3}) {
    NRSmooth.ns_Smooth = smooth;
    NRSmooth.ns_Mix = 30;
    std::vector<float> frame(n + 2, 0.0f), bins(n + 2);
    NoiseReductionKernel(frame.data(), n, n / 2, bins.data(), bins.data(), NoiseChannel::Mono);
    for (float v : frame) ASSERT_TRUE(std::isfinite(v));
  }
}

// sqrt(3 P / V) over the folded Hamming-sinc frames of each code's length,
// computed plainly in double.
std::vector<double> ReferenceProfile(const std::vector<float>& x, int32_t l, int32_t code,
                                     int32_t n) {
  const int32_t bins = n / 2;
  if (l / bins > 1) l = l / bins * bins;
  int32_t w, h;
  NoiseProfileFrame(code, n, &w, &h);
  const int32_t k = (w - 1) / 2;
  std::vector<double> win(static_cast<size_t>(k + 1));
  win[0] = 1;
  double sum = 1;
  for (int32_t i = 1; i <= k; ++i) {
    const double pi = 3.14159f;
    win[i] = (0.54 + 0.46 * std::cos(M_PI * i / k)) * n * std::sin(pi * i / n) / (pi * i);
    sum += 2 * win[i];
  }
  for (double& v : win) v *= 2 / sum;
  std::vector<double> p(static_cast<size_t>(bins), 0.0);
  int64_t v = 0, m = 0;
  for (; -k + m * h < l + w / 2; ++m) {
    std::vector<double> fold(static_cast<size_t>(n), 0.0);
    const int64_t c = -k + m * h;
    for (int64_t s = c - k; s <= c + k; ++s) {
      const double value = s >= 0 && s < l - 1 ? x[s] : 0.0;
      fold[((s % n) + n) % n] += value * win[std::abs(s - c)];
    }
    for (int32_t b = 0; b < bins; ++b) {
      std::complex<double> acc = 0;
      for (int32_t t = 0; t < n; ++t) acc += fold[t] * std::polar(1.0, -2 * M_PI * b * t / n);
      p[b] += std::norm(acc);
    }
    if (v == 0 && std::min<int64_t>(l - 1, m * h + 1) >= l - 2) v = m + 1;
  }
  for (double& e : p) e = std::sqrt(e / v * 3);
  return p;
}

TEST_F(NoiseReductionTest, ProfileOfEveryCodeMatchesADoubleReference) {
  const int32_t n = 128, length = 1500;
  ProjektInfo* noise = MakeProject(Mono, length);
  const std::vector<float> x = Noise(length, 2000.0f, 3);
  Fill(GetTrack(noise, 0), x);
  SourceLayout layout;
  layout.track[0] = GetTrack(noise, 0);
  layout.bound = length;
  for (int32_t code : {10, 8, 7, 5, 4, 3, 2}) {
    SCOPED_TRACE(code);
    std::vector<float> profile(n, 0.0f);
    ASSERT_EQ(EstimateNoiseProfile(layout, length, code, n, profile.data()), 1);
    const std::vector<double> want = ReferenceProfile(x, length, code, n);
    for (int32_t b = 0; b < n / 2; ++b) ASSERT_NEAR(profile[b], want[b], 1e-4 * want[b] + 1e-3);
  }
}

// The progress texts shown: an estimation shows 205.
class ProgressUi : public ScriptedUi {
 public:
  std::vector<std::string> texts;
  void StartProgress(const std::string& text) override { texts.push_back(text); }
  int Shown(const std::string& text) const { return static_cast<int>(std::count(texts.begin(), texts.end(), text)); }
};

// Profiles by the noise sample's layout, and an estimation (its progress
// shown) only when N, a precision or the sample changed.
TEST_F(NoiseReductionTest, ProfilesFollowTheNoiseLayoutAndAreCached) {
  ui.reset();
  auto counting = std::make_unique<ProgressUi>();
  ProgressUi* shown = counting.get();
  ui = std::move(counting);
  const std::string analysing(ResText(205));
  ASSERT_FALSE(analysing.empty());
  const int32_t length = 6000;
  ProjektInfo* target = MakeProject(Mono, 8000);
  Fill(GetTrack(target, 0), Noise(8000, 1000.0f, 9));
  ProjektInfo* two = MakeProject(TwoTracks, length);
  Fill(GetTrack(two, 0), Noise(length, 1000.0f, 1));
  Fill(GetTrack(two, 1), Noise(length, 4000.0f, 2));
  NRSettings.Resolution = 2048;
  ASSERT_EQ(ApplyDSP1NoiseReduction(target, two, 0, 8000), 1);
  NRState& s = TheNRState;
  EXPECT_EQ(s.estimations, 2);
  EXPECT_EQ(shown->Shown(analysing), 2);
  for (int32_t k = 10; k < 1024; k += 101) {
    EXPECT_GT(s.noiseRight[k], 2.0f * s.noiseLeft[k]);
    EXPECT_FLOAT_EQ(s.noiseMono[k], (s.noiseLeft[k] + s.noiseRight[k]) / 2);
  }
  NRParams.nf_StrengthFine = 10;
  NRSmooth.ns_Attack = 30;
  ASSERT_EQ(ApplyDSP1NoiseReduction(target, two, 0, 8000), 1);
  EXPECT_EQ(s.estimations, 2);
  EXPECT_EQ(shown->Shown(analysing), 2);
  NRSettings.Filter_Precision = 4;
  ASSERT_EQ(ApplyDSP1NoiseReduction(target, two, 0, 8000), 1);
  EXPECT_EQ(s.estimations, 4);
  EXPECT_EQ(shown->Shown(analysing), 4);
  // One mono track: the same profile on both channels.
  ProjektInfo* mono = MakeProject(Mono, length);
  Fill(GetTrack(mono, 0), Noise(length, 1000.0f, 1));
  NRParams.nf_NoiseIndex = 1;
  ASSERT_EQ(ApplyDSP1NoiseReduction(target, mono, 0, 8000), 1);
  EXPECT_EQ(s.estimations, 5);
  EXPECT_EQ(shown->Shown(analysing), 5);
  for (int32_t k = 10; k < 1024; k += 101) {
    EXPECT_EQ(s.noiseLeft[k], s.noiseMono[k]);
    EXPECT_EQ(s.noiseRight[k], s.noiseMono[k]);
  }
}

// The same noise held in 8 bits, 16 bits or float samples gives the same
// profile: every width is measured on the 16-bit scale the frames use (raw
// 8-bit values would give a profile 48 dB low).
TEST_F(NoiseReductionTest, NoiseOfEveryWidthIsMeasuredOnTheSixteenBitScale) {
  constexpr int32_t kLength = 6000;
  std::vector<float> steps(kLength);  // whole 8-bit steps: exact in every width
  uint32_t seed = 3;
  for (float& v : steps) {
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<float>(static_cast<int32_t>(seed >> 24) - 128);
  }
  const struct {
    int32_t bits;
    float scale;  // of an 8-bit step
  } widths[] = {{16, 256.0f}, {8, 1.0f}, {24, 65536.0f}};
  NRSettings.Resolution = 2048;
  std::vector<float> want;
  for (const auto& w : widths) {
    SCOPED_TRACE(w.bits);
    ProjektInfo* target = MakeProject(Mono, 4000, w.bits);
    ProjektInfo* noise = MakeProject(Mono, kLength, w.bits);
    std::vector<float> values(steps);
    for (float& v : values) v *= w.scale;
    Fill(GetTrack(noise, 0), values);
    NRParams.nf_FFTSize = -100;  // estimated afresh, as at each opening of the dialog
    const int estimations = TheNRState.estimations;
    ASSERT_EQ(ApplyDSP1NoiseReduction(target, noise, 0, 4000), 1);
    EXPECT_EQ(TheNRState.estimations, estimations + 1);
    std::vector<float> profile(TheNRState.noiseMono.data(), TheNRState.noiseMono.data() + 1024);
    if (want.empty()) {
      want = profile;
      EXPECT_GT(want[100], 1000.0f);
    }
    for (int32_t k = 1; k < 1024; ++k) ASSERT_NEAR(profile[size_t(k)], want[size_t(k)], 1e-4 * want[size_t(k)]) << k;
    DeleteAllProjekts();
  }
}

TEST_F(NoiseReductionTest, EmptyNoiseSampleIsRefusedWithoutAnalysis) {
  ProjektInfo* target = MakeProject(Mono, 4000);
  const std::vector<float> before = Noise(4000, 1000.0f, 9);
  Fill(GetTrack(target, 0), before);
  ProjektInfo* empty = MakeProject(Mono, 0);
  NRSettings.Resolution = 2048;
  EXPECT_EQ(ApplyDSP1NoiseReduction(target, empty, 0, 4000), 0);
  ASSERT_FALSE(ui->shown.empty());
  EXPECT_EQ(ui->shown.back().id, 201);
  EXPECT_EQ(TheNRState.estimations, 0);
  EXPECT_EQ(Read(GetTrack(target, 0)), before);
}

// The tone comes out cleaner; the same run twice gives the same result
// (the time smoothing starts afresh on every offline run).
TEST_F(NoiseReductionTest, RunTakesNoiseOutOfAToneRepeatably) {
  const int32_t length = 44100, noiseLength = 44100;
  const std::vector<float> clean = Sine(length, 1000.0, 44100.0, 8000.0f);
  const std::vector<float> hiss = Noise(length, 2500.0f, 5);
  std::vector<float> noisy(clean);
  for (size_t i = 0; i < noisy.size(); ++i) noisy[i] += hiss[i];
  ProjektInfo* noise = MakeProject(Mono, noiseLength);
  Fill(GetTrack(noise, 0), Noise(noiseLength, 2500.0f, 77));
  ProjektInfo* target = MakeProject(Mono, length);
  NRSettings.Resolution = 2048;
  NRParams.nf_StrengthBase = 2;
  NRParams.nf_StrengthFine = -12;
  NRSmooth.ns_Mix = 40;
  NRSmooth.ns_Attack = 20;
  std::vector<float> first;
  for (int run = 0; run < 2; ++run) {
    Fill(GetTrack(target, 0), noisy);
    ASSERT_EQ(ApplyDSP1NoiseReduction(target, noise, 0, length), 1);
    const std::vector<float> out = Read(GetTrack(target, 0));
    if (run == 0) {
      first = out;
      EXPECT_GT(Snr(clean, out, 4096, length - 4096), Snr(clean, noisy, 4096, length - 4096) + 6);
    } else {
      EXPECT_EQ(out, first);
    }
  }
}

// A test estimates the profile with its real-time code; the run after it
// estimates again with its own, so the result does not depend on whether
// a test ran first.
TEST_F(NoiseReductionTest, ARunAfterATestGivesWhatARunAloneGives) {
  const int32_t length = 20000;
  const std::vector<float> noisy = Noise(length, 3000.0f, 5);
  ProjektInfo* noise = MakeProject(Mono, length);
  Fill(GetTrack(noise, 0), Noise(length, 2500.0f, 77));
  ProjektInfo* target = MakeProject(Mono, length);
  NRSettings.Resolution = 2048;
  NRSettings.Filter_Precision = 8;
  NRSettings.Filter_Precision_Realtime = 1;
  Fill(GetTrack(target, 0), noisy);
  ASSERT_EQ(ApplyDSP1NoiseReduction(target, noise, 0, length), 1);
  const std::vector<float> alone = Read(GetTrack(target, 0));

  NRParams.nf_FFTSize = -100;  // as a fresh program has it
  Fill(GetTrack(target, 0), noisy);
  target->pi_RangeInfo.ri_Left = 0;
  target->pi_RangeInfo.ri_Right = length;
  FFTRealtime = 1;
  FFTEngineState = 2;
  FFTInputRouting = 2;
  FFTInputChannel = 0;
  FFTLoopPosition = 0;
  FFTBlockLength = 4096;
  ASSERT_EQ(ApplyDSP1NoiseReduction(target, noise, 1, 1), 1);
  FFTRealtime = 0;
  ASSERT_EQ(ApplyDSP1NoiseReduction(target, noise, 0, length), 1);
  EXPECT_EQ(Read(GetTrack(target, 0)), alone);
}

// A steady tone 10 dB above white noise through the first opening's
// settings (Medium Broadband Noise x Songs: Absorption Medium, Static Filter
// Smooth 4, Mix 20 dB). The smoothing over frequency draws the gains to the
// means of groups of 2 x 3 bins of the FFT length in use: the tone's three
// open bins keep about 0.4 of their gain, and the tenth of the dry signal
// the mix adds back leaves the tone 6.7 dB down, at 4096 as at 8192 bins for
// a tone on the same bin. Without that smoothing the tone passes whole.
TEST_F(NoiseReductionTest, TheFirstOpeningsSettingsTakeOffAToneWhatTheirSmoothingImplies) {
  constexpr int32_t kRate = 44100, kLength = 3 * kRate, kBin = 93;
  const struct {
    int16_t resolution, smooth;
  } cases[] = {{2, 4}, {3, 4}, {2, 1}, {2, 0}};
  for (const auto& c : cases) {
    spectral::SetNRFirstOpenDefaults();
    spectral::ResetNROpening();
    spectral::ApplyNRPreset();
    ASSERT_EQ(NRSmooth.ns_Smooth, 4);
    ASSERT_EQ(NRSmooth.ns_Mix, 20);
    spectral::SetNRResolution(c.resolution);
    NRSmooth.ns_Smooth = c.smooth;
    const int32_t n = NRSettings.Resolution;
    SCOPED_TRACE(testing::Message() << "N " << n << ", Static Filter Smooth " << c.smooth);
    const double hz = double(kBin) * kRate / n;
    std::vector<float> noisy = Sine(kLength, hz, kRate, 8000.0f);
    const std::vector<float> hiss = Noise(kLength, 3100.0f, 5);
    for (size_t i = 0; i < noisy.size(); ++i) noisy[i] += hiss[i];
    DeleteAllProjekts();
    ProjektInfo* noise = MakeProject(Mono, 2 * kRate);
    Fill(GetTrack(noise, 0), Noise(2 * kRate, 3100.0f, 77));
    ProjektInfo* target = MakeProject(Mono, kLength);
    Fill(GetTrack(target, 0), noisy);
    ASSERT_EQ(ApplyDSP1NoiseReduction(target, noise, 0, kLength), 1);
    const std::vector<float> out = Read(GetTrack(target, 0));
    // The tone's amplitude over the middle second.
    auto level = [&](const std::vector<float>& v) {
      double s = 0, k = 0;
      for (int32_t i = kRate; i < 2 * kRate; ++i) {
        s += v[size_t(i)] * std::sin(2 * M_PI * hz * i / kRate);
        k += v[size_t(i)] * std::cos(2 * M_PI * hz * i / kRate);
      }
      return 20 * std::log10(std::hypot(s, k));
    };
    // What the settings imply: the tone's open bins smoothed over frequency,
    // then a tenth of the dry signal mixed in.
    std::vector<float> open(size_t(n / 2 + 1), 0.0f), smoothed;
    for (int32_t k = kBin - 1; k <= kBin + 1; ++k) open[size_t(k)] = 1.0f;
    smoothed = open;
    if (c.smooth > 1) SmoothBinsWide(open.data(), smoothed.data(), n, c.smooth - 1);
    const double implied = 20 * std::log10(0.1 + 0.9 * smoothed[size_t(kBin)]);
    const double got = level(out) - level(noisy);
    EXPECT_NEAR(got, implied, 1.0);
  }
}

}  // namespace
