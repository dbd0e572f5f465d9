// How much of a noise each noise reduction takes out, beside sox's
// noisered: a 1 kHz tone at -12 dBFS and a spoken sentence (espeak-ng,
// brought to 44.1 kHz by sox) in white and in pink noise (sox's synth) at
// 10 and 0 dB SNR. The gain in SNR against the clean signal (half a second
// trimmed at each end) of the subtraction at its defaults and of the
// spectral reduction at Absorption Low, Fine -12, no smoothing, Mix 40
// reaches at least the best of noisered at 0.21, 0.3 and 0.5 in every row;
// the spectral reduction's first-opening preset is reported beside them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "model/base/settings.h"
#include "spectral/denoise.h"
#include "spectral/denoise_presets.h"
#include "spectral/noise_reduction.h"
#include "spectral/nr_presets.h"
#include "tests/model/soundfile_tools.h"
#include "tests/spectral/spectral_fixture.h"

namespace {

// Each row builds a clean signal, scales a noise to the wanted SNR and hands the same mix and the
// same noise sample to sox and to three setups of the program's own reductions. Row drives it:
// Clean and Noise give the material, SoxGain and Reduce filter it, and SnrDb measures the results
// against the clean signal. Samples keep the 16 bit integer scale throughout, held as doubles or
// floats. The raw files in the temporary folder carry data to and from sox and are overwritten
// from call to call.
constexpr int32_t kRate = 44100;
// 220500 samples. Row takes them from the head of the noise and mixes in only what follows, so the
// reductions learn the noise from a stretch that is not in the mix itself.
constexpr int32_t kNoiseSample = 5 * kRate;

// Reads 16 bit samples in the machine's byte order until a read falls short; a file that can't be
// opened gives an empty vector.
std::vector<double> ReadRaw(const std::string& path) {
  std::vector<double> out;
  std::ifstream again(path, std::ios::binary);
  int16_t x;
  while (again.read(reinterpret_cast<char*>(&x), 2)) out.push_back(x);
  return out;
}

void WriteRaw(const std::string& path, const std::vector<float>& v) {
  std::ofstream out(path, std::ios::binary);
  for (float f : v) {
    // Held to 16 bits before the cast: 40000.0 is written as 32767. The limits are long because
    // clamp needs the type lround returns.
    const int16_t x = static_cast<int16_t>(std::clamp(std::lround(f), -32768L, 32767L));
    out.write(reinterpret_cast<const char*>(&x), 2);
  }
}

// The output is thrown away, so the exit status alone tells success; a command that isn't found
// gives a non-zero one, which is how SetUp notices a missing tool.
bool Shell(const std::string& cmd) { return std::system((cmd + " > /dev/null 2>&1").c_str()) == 0; }

double SnrDb(const std::vector<double>& clean, const std::vector<float>& got) {
  double s = 0, e = 0;
  // got must be at least as long as clean. The end is tested by addition because clean.size() -
  // kRate / 2 would wrap round for a short signal; 132300 samples are measured from 22050 to
  // 110249.
  for (size_t i = kRate / 2; i + kRate / 2 < clean.size(); ++i) {
    s += clean[i] * clean[i];
    e += (got[i] - clean[i]) * (got[i] - clean[i]);
  }
  // The floor keeps an exact match from dividing by zero.
  return 10.0 * std::log10(s / std::max(e, 1e-9));
}

class NRQualityTest : public SpectralTest {
 protected:
  void SetUp() override {
    SpectralTest::SetUp();
    if (!Shell("sox --version") || !Shell("espeak-ng --version")) GTEST_SKIP() << "sox or espeak-ng is missing";
    // Raw data has no header, so this goes in front of each raw file name on sox's command line,
    // for input and output alike.
    raw_ = " -t raw -r 44100 -e signed -b 16 -c 1 ";
  }
  std::vector<double> Clean(bool speech) {
    const std::string path = dir.path().string() + "/clean.raw";
    if (speech) {
      const std::string wav = dir.path().string() + "/speech.wav";
      EXPECT_TRUE(Shell("espeak-ng -w " + wav + " \"The quick brown fox jumps over the lazy dog near the river bank.\""));
      EXPECT_TRUE(Shell("sox " + wav + raw_ + path + " rate -v 44100"));
      return ReadRaw(path);
    }
    std::vector<double> v(3 * kRate);
    // 0.25118864 is 10^(-12/20), which puts the peak near 8231.
    for (size_t i = 0; i < v.size(); ++i) v[i] = std::round(32768.0 * 0.25118864 * std::sin(2 * M_PI * 1000.0 * i / kRate));
    return v;
  }
  std::vector<double> Noise(bool pink, size_t count) {
    const std::string path = dir.path().string() + "/noise.raw";
    const double seconds = double(count) / kRate + 0.1;
    // -R fixes sox's random seed, so the gains repeat from run to run.
    EXPECT_TRUE(Shell("sox -R -n" + raw_ + path + " synth " + std::to_string(seconds) + (pink ? " pinknoise" : " whitenoise") + " vol 0.5"));
    std::vector<double> v = ReadRaw(path);
    v.resize(count);
    return v;
  }
  // The gain in dB of sox's noisered at the best of three amounts.
  double SoxGain(const std::vector<double>& clean, const std::vector<float>& noisy, const std::vector<float>& sample,
                 double before) {
    const std::string d = dir.path().string() + "/";
    WriteRaw(d + "noisy.raw", noisy);
    WriteRaw(d + "sample.raw", sample);
    EXPECT_TRUE(Shell("sox" + raw_ + d + "sample.raw -n noiseprof " + d + "n.prof"));
    double best = -1e9;
    for (const char* a : {"0.21", "0.3", "0.5"}) {
      EXPECT_TRUE(Shell("sox" + raw_ + d + "noisy.raw" + raw_ + d + "out.raw noisered " + d + "n.prof " + a));
      const std::vector<double> out = ReadRaw(d + "out.raw");
      best = std::max(best, SnrDb(clean, std::vector<float>(out.begin(), out.end())) - before);
    }
    return best;
  }
  // Engine 2 is the subtraction, 1 the spectral reduction with the settings under test, 0 the same
  // with its opening preset. The noisy project is filtered in place.
  std::vector<float> Reduce(int engine, const std::vector<float>& noisy, const std::vector<float>& sample) {
    DeleteAllProjekts();
    ProjektInfo* p = MakeProject(Mono, static_cast<int32_t>(noisy.size()));
    p->pi_Rate = kRate;
    Fill(GetTrack(p, 0), noisy);
    ProjektInfo* n = MakeProject(Mono, static_cast<int32_t>(sample.size()));
    n->pi_Name = "NoiseSample";
    Fill(GetTrack(n, 0), sample);
    const int32_t size = p->pi_Size;
    if (engine == 2) {
      spectral::OpenDenoiseDialog();
      EXPECT_EQ(ApplyDSP2NoiseReduction(p, n, 0, size), 1);
    } else {
      spectral::SetNRFirstOpenDefaults();
      spectral::ResetNROpening();
      spectral::ApplyNRPreset();
      // Engine 1 starts from the preset as well; what isn't replaced here stays as the preset left
      // it.
      if (engine == 1) {
        spectral::SetNRAbsorption(1);
        spectral::SetNRStrengthFine(-12);
        NRSmooth.ns_Attack = NRSmooth.ns_Release = NRSmooth.ns_Smooth = 0;
        NRSmooth.ns_Mix = 40;
      }
      spectral::AllocNRBuffers();
      EXPECT_EQ(ApplyDSP1NoiseReduction(p, n, 0, size), 1);
    }
    return Read(GetTrack(p, 0));
  }
  void Row(bool speech, bool pink, double snr) {
    SCOPED_TRACE(std::string(speech ? "speech" : "tone") + (pink ? " in pink" : " in white") + " at " + std::to_string(snr));
    const std::vector<double> clean = Clean(speech);
    // Stops the row when the synthesis failed: SnrDb trims a whole second and needs something left
    // to measure.
    ASSERT_GT(clean.size(), size_t(2 * kRate));
    std::vector<double> noise = Noise(pink, clean.size() + kNoiseSample);
    double ps = 0, pn = 0;
    for (size_t i = 0; i < clean.size(); ++i) {
      ps += clean[i] * clean[i];
      pn += noise[kNoiseSample + i] * noise[kNoiseSample + i];
    }
    // Solves ps / (pn * g^2) = 10^(snr / 10). With equal powers, 10 dB gives g = 0.316 and 0 dB
    // gives 1.
    const double g = std::sqrt(ps / pn / std::pow(10.0, snr / 10.0));
    std::vector<float> sample(kNoiseSample), noisy(clean.size());
    for (int32_t i = 0; i < kNoiseSample; ++i) sample[size_t(i)] = static_cast<float>(std::round(noise[size_t(i)] * g));
    for (size_t i = 0; i < clean.size(); ++i)
      noisy[i] = static_cast<float>(std::clamp(std::round(clean[i] + noise[kNoiseSample + i] * g), -32768.0, 32767.0));
    // Measured instead of taken from snr: the powers were matched over the full length, while
    // SnrDb trims the ends and the mix is rounded and clamped.
    const double before = SnrDb(clean, noisy);
    const double sox = SoxGain(clean, noisy, sample, before);
    const double subtraction = SnrDb(clean, Reduce(2, noisy, sample)) - before;
    const double spectral = SnrDb(clean, Reduce(1, noisy, sample)) - before;
    const double preset = SnrDb(clean, Reduce(0, noisy, sample)) - before;
    std::printf("%-6s %-5s %4.0f dB: sox %+6.2f  subtraction %+6.2f  spectral %+6.2f  preset %+6.2f\n",
                speech ? "speech" : "tone", pink ? "pink" : "white", snr, sox, subtraction, spectral, preset);
    EXPECT_GE(subtraction, sox);
    EXPECT_GE(spectral, sox);
  }
  soundfile_test::TempDir dir;
  std::string raw_;
};

TEST_F(NRQualityTest, ToneInWhiteAndPinkNoise) {
  for (bool pink : {false, true})
    for (double snr : {10.0, 0.0}) Row(false, pink, snr);
}

TEST_F(NRQualityTest, SpeechInWhiteNoise) {
  for (double snr : {10.0, 0.0}) Row(true, false, snr);
}

TEST_F(NRQualityTest, SpeechInPinkNoise) {
  for (double snr : {10.0, 0.0}) Row(true, true, snr);
}

}  // namespace
