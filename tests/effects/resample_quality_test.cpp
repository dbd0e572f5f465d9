// What the resamplers do to -6 dBFS sines and a log sweep, measured against
// the analytic signal: the signal-to-error ratio of a fitted sine, the level
// of the alias of a tone above the new Nyquist frequency, and the sweep's
// output while its input lies above it. The same rows through
// libsamplerate's best sinc and soxr's very high quality are logged beside
// ours. The floors guard the design: short unwindowed sincs and linear
// interpolation, far from the peers' figures.
#include <gtest/gtest.h>
#include <samplerate.h>
#include <soxr.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "effects/resample_kernels.h"
#include "shell/long_action.h"
#include "tests/effects/effect_fixture.h"
#include "tests/effects/resample_reference.h"

namespace {

using resample_ref::Signal;

constexpr double kAmplitude = 16384.0;  // -6 dBFS

Signal Sine(double hz, double rate, size_t n) {
  Signal x(n);
  for (size_t i = 0; i < n; ++i) x[i] = static_cast<float>(std::trunc(kAmplitude * std::sin(2 * M_PI * hz * i / rate)));
  return x;
}

// A log sweep from 20 Hz to top over n samples; hzAt gives its frequency at
// a time in samples.
struct Sweep {
  double rate, top;
  size_t n;
  double HzAt(double t) const { return 20.0 * std::pow(top / 20.0, t / static_cast<double>(n)); }
  Signal Make() const {
    Signal x(n);
    const double k = std::log(top / 20.0);
    for (size_t i = 0; i < n; ++i) {
      const double phase = 2 * M_PI * 20.0 * (n / rate) / k * (std::exp(k * i / n) - 1.0);
      x[i] = static_cast<float>(std::trunc(kAmplitude * std::sin(phase)));
    }
    return x;
  }
};

double Db(double ratio) { return 20 * std::log10(std::max(ratio, 1e-12)); }

Signal Peer(const Signal& x, double f, bool soxr) {
  const auto m = static_cast<size_t>(static_cast<double>(x.size()) * f);
  std::vector<float> in(x.size()), out(m + 16);
  for (size_t i = 0; i < x.size(); ++i) in[i] = static_cast<float>(x[i] / 32768.0);
  size_t got = 0;
  if (soxr) {
    const soxr_quality_spec_t q = soxr_quality_spec(SOXR_VHQ, 0);
    size_t done = 0;
    soxr_oneshot(1.0, f, 1, in.data(), in.size(), &done, out.data(), m, &got, nullptr, &q, nullptr);
  } else {
    SRC_DATA d{};
    d.data_in = in.data();
    d.input_frames = static_cast<long>(in.size());
    d.data_out = out.data();
    d.output_frames = static_cast<long>(m);
    d.src_ratio = f;
    src_simple(&d, SRC_SINC_BEST_QUALITY, 1);
    got = static_cast<size_t>(d.output_frames_gen);
  }
  Signal y(got);
  for (size_t i = 0; i < got; ++i) y[i] = static_cast<float>(out[i] * 32768.0);
  return y;
}

}  // namespace

class ResampleQualityTest : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    StartLongAction();
  }
  // Ours: taps 0 linear, else the sinc.
  Signal Ours(const Signal& x, double f, int taps) {
    const auto n = static_cast<int32_t>(x.size());
    const int64_t m = ScaledFrames(n, f);
    ProjektBuilder b("quality");
    b.Tracks(1).Length(static_cast<int32_t>(n + m)).Bits(16).Folder("/tmp/");
    ProjektInfo* p = b.Make();
    SampleInfo* t = GetTrack(p, 0);
    resample_ref::WriteValues(t, x);
    const KernelSpan s{t, t, 0, n, n, m};
    EXPECT_EQ(taps ? ResampleSinc(s, f, taps) : ResampleLinearRange(s, f), 1);
    return resample_ref::Channel(t, 0, n, m);
  }
  static void Log(const std::string& row, double ours, double lsr, double sox) {
    std::printf("  %-40s ours %7.1f  libsamplerate best %7.1f  soxr VHQ %7.1f dB\n", row.c_str(), ours, lsr, sox);
  }
};

TEST_F(ResampleQualityTest, SineSignalToError) {
  const struct {
    double from, to;
    int taps;
    double floor;
  } rows[] = {{44100, 48000, 0, 53}, {44100, 48000, 24, 60}, {44100, 48000, 64, 60}, {22050, 44100, 24, 84}};
  for (const auto& r : rows) {
    const double f = r.to / r.from;
    const Signal x = Sine(1000, r.from, static_cast<size_t>(r.from));
    const auto snr = [&](const Signal& y) {
      return resample_ref::FitSine(y, 1000, r.to, 300, y.size() - 300).snrDb;
    };
    const double ours = snr(Ours(x, f, r.taps));
    Log("1 kHz " + std::to_string(static_cast<int>(r.from)) + " -> " + std::to_string(static_cast<int>(r.to)) +
            ", taps " + std::to_string(r.taps) + ", SNR",
        ours, snr(Peer(x, f, false)), snr(Peer(x, f, true)));
    EXPECT_GE(ours, r.floor) << r.from << " -> " << r.to << " taps " << r.taps;
  }
}

TEST_F(ResampleQualityTest, AliasOfTonesAboveTheNewNyquist) {
  const struct {
    int taps;
    double ceiling;
  } rows[] = {{24, -25}, {64, -29}};
  for (const auto& r : rows)
    for (double hz : {12000.0, 16000.0, 20000.0}) {
      const Signal x = Sine(hz, 44100, 44100);
      const auto alias = [&](const Signal& y) {
        return Db(resample_ref::FitSine(y, 22050 - hz, 22050, 300, y.size() - 300).amplitude / kAmplitude);
      };
      const double ours = alias(Ours(x, 0.5, r.taps));
      Log(std::to_string(static_cast<int>(hz)) + " Hz 44100 -> 22050, taps " + std::to_string(r.taps) + ", alias",
          ours, alias(Peer(x, 0.5, false)), alias(Peer(x, 0.5, true)));
      EXPECT_LE(ours, r.ceiling) << hz << " taps " << r.taps;
    }
}

TEST_F(ResampleQualityTest, SweepAboveTheNewNyquist) {
  const struct {
    double from, to;
    int taps;
    double ceiling;
  } rows[] = {{44100, 22050, 24, -23}, {44100, 22050, 64, -31}, {48000, 44100, 24, -23}, {48000, 44100, 64, -31}};
  for (const auto& r : rows) {
    const Sweep sweep{r.from, r.from / 2, static_cast<size_t>(r.from)};
    const Signal x = sweep.Make();
    const double f = r.to / r.from;
    // The output's RMS while the input lies above 1.05 x the new Nyquist
    // frequency, against the sweep's own RMS.
    const auto above = [&](const Signal& y) {
      double sum = 0;
      size_t count = 0;
      for (size_t j = 0; j + 64 < y.size(); ++j)
        if (sweep.HzAt(static_cast<double>(j) / f) > 1.05 * r.to / 2) sum += double{y[j]} * y[j], ++count;
      return Db(std::sqrt(sum / std::max<size_t>(count, 1)) / (kAmplitude / std::sqrt(2.0)));
    };
    const double ours = above(Ours(x, f, r.taps));
    Log("sweep " + std::to_string(static_cast<int>(r.from)) + " -> " + std::to_string(static_cast<int>(r.to)) +
            ", taps " + std::to_string(r.taps) + ", above Nyquist",
        ours, above(Peer(x, f, false)), above(Peer(x, f, true)));
    EXPECT_LE(ours, r.ceiling) << r.from << " -> " << r.to << " taps " << r.taps;
  }
}
