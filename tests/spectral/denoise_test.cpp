// Noise reduction by spectral subtraction: each precision passes a signal
// through unchanged when nothing is subtracted, each precision against a
// plain reference, the noise learned once and again only when it must be,
// the messages that refuse a run, the fades at the project's edges, both
// channels of a stereo track over the selection alone, every pairing of
// layouts, and the noise taken out of a tone at every precision.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <utility>
#include <vector>

#include "spectral/denoise.h"
#include "tests/spectral/spectral_fixture.h"

namespace {

class DenoiseTest : public SpectralTest {
 protected:
  DenoiseState& d = TheDenoiseState;
  ProjektInfo* NoiseProject(int32_t frames, float amplitude, uint32_t seed = 77) {
    ProjektInfo* p = MakeProject(Mono, frames);
    Fill(GetTrack(p, 0), Noise(frames, amplitude, seed));
    return p;
  }
};

// Factor 0 subtracts nothing: each precision gives the span back (the filter
// bank's two windows together have unit gain) and leaves the rest alone.
TEST_F(DenoiseTest, NothingSubtractedGivesTheSignalBack) {
  const int32_t length = 20000;
  const std::vector<float> x = Noise(length, 6000.0f, 4);
  ProjektInfo* noise = NoiseProject(9000, 100.0f);
  ProjektInfo* target = MakeProject(Mono, length);
  d.blockSize = 2048;
  d.factor = 0.0f;
  d.fade = 0;
  for (int16_t precision : {0, 1, 2}) {
    SCOPED_TRACE(precision);
    d.precision = precision;
    Fill(GetTrack(target, 0), x);
    ASSERT_EQ(ApplyDSP2NoiseReduction(target, noise, 3000, 15000), 1);
    const std::vector<float> got = Read(GetTrack(target, 0));
    for (int32_t i = 0; i < length; ++i) {
      const float tolerance = i >= 3000 && i < 15000 ? (precision == 0 ? 1.0f : 0.02f * 6000) : 0.0f;
      ASSERT_NEAR(got[i], x[i], tolerance) << i;
    }
  }
}

// Precision 0: each block of N through the forward transform, the power
// subtraction with the phase kept, the inverse; computed plainly.
TEST_F(DenoiseTest, PlainBlocksMatchAPerSampleReference) {
  const int32_t n = 2048, length = 3 * n + 500;
  const std::vector<float> x = Noise(length, 6000.0f, 8);
  ProjektInfo* noise = NoiseProject(2 * n, 1500.0f);
  ProjektInfo* target = MakeProject(Mono, length);
  Fill(GetTrack(target, 0), x);
  d.precision = 0;
  d.blockSize = n;
  d.factor = 1.0f;
  d.fade = 0;
  ASSERT_EQ(ApplyDSP2NoiseReduction(target, noise, 0, length), 1);
  const std::vector<float> got = Read(GetTrack(target, 0));
  // The learned noise: two Hann-windowed blocks, their mean power.
  const std::vector<float> z = Noise(2 * n, 1500.0f, 77);
  auto dft = [&](const std::vector<double>& v) {
    std::vector<std::complex<double>> b(n / 2 + 1);
    for (int32_t k = 0; k <= n / 2; ++k)
      for (int32_t t = 0; t < n; ++t) b[k] += v[t] * std::polar(1.0, -2 * M_PI * k * t / n);
    return b;
  };
  std::vector<double> q(n / 2 + 1, 0.0);
  for (int blk = 0; blk < 2; ++blk) {
    std::vector<double> v(n);
    for (int32_t j = 0; j < n; ++j)
      v[j] = z[blk * n + j] * (1 - std::cos(2 * M_PI * j / (n - 1))) / 2;
    const auto b = dft(v);
    for (int32_t k = 0; k <= n / 2; ++k) q[k] += std::norm(b[k]) / 2;
  }
  // Check the first block and the partial last one.
  for (int32_t start : {0, 3 * n}) {
    std::vector<double> v(n, 0.0);
    for (int32_t j = 0; j < n && start + j < length; ++j) v[j] = x[start + j];
    auto b = dft(v);
    for (int32_t k = 0; k <= n / 2; ++k) {
      const double p = std::norm(b[k]), dd = p - 2.5 * q[k];
      b[k] *= dd > 0 ? std::sqrt(dd / p) : 0.0;
    }
    for (int32_t t = 0; t < n && start + t < length; t += 7) {
      double y = b[0].real() + b[n / 2].real() * (t % 2 ? -1 : 1);
      for (int32_t k = 1; k < n / 2; ++k) y += 2 * (b[k] * std::polar(1.0, 2 * M_PI * k * t / n)).real();
      y /= n;
      ASSERT_NEAR(got[start + t], std::clamp(std::round(y), -32768.0, 32767.0), 1.0) << start + t;
    }
  }
}

// Precision 1 against a plain reference: Hann-windowed blocks of N at a hop
// of N/2 from N before the span, each bin's power less 1.5 x the learned
// noise (the mean power of the windowed noise blocks, the last one filled
// by repeating what it holds), the halves added.
TEST_F(DenoiseTest, OverlappedBlocksMatchAPerSampleReference) {
  const int32_t n = 2048, h = n / 2, length = 3 * n + 500;
  const std::vector<float> x = Noise(length, 6000.0f, 8);
  ProjektInfo* noise = NoiseProject(2 * n, 1500.0f);
  ProjektInfo* target = MakeProject(Mono, length);
  Fill(GetTrack(target, 0), x);
  d.precision = 1;
  d.blockSize = n;
  d.factor = 1.0f;
  d.fade = 0;
  ASSERT_EQ(ApplyDSP2NoiseReduction(target, noise, 0, length), 1);
  const std::vector<float> got = Read(GetTrack(target, 0));
  std::vector<std::complex<double>> turn(n);  // e^(-2 pi i m / N)
  for (int32_t m = 0; m < n; ++m) turn[size_t(m)] = std::polar(1.0, -2 * M_PI * m / n);
  auto hann = [&](int32_t j) { return (1 - std::cos(6.2831852 * j / (n - 1))) / 2; };
  auto dft = [&](const std::vector<double>& v) {
    std::vector<std::complex<double>> b(n / 2 + 1);
    for (int32_t k = 0; k <= n / 2; ++k)
      for (int32_t t = 0; t < n; ++t) b[size_t(k)] += v[size_t(t)] * turn[size_t((int64_t(k) * t) % n)];
    return b;
  };
  // The learned noise: blocks at 0, h, 2h, 3h of the 2N frames, divided by 4.
  const std::vector<float> z = Noise(2 * n, 1500.0f, 77);
  std::vector<double> q(n / 2 + 1, 0.0);
  for (int32_t at = 0; at < 2 * n; at += h) {
    const int32_t have = std::min(n, 2 * n - at);
    std::vector<double> v(n);
    for (int32_t j = 0; j < n; ++j) v[size_t(j)] = z[size_t(at + j % have)] * hann(j);
    const auto b = dft(v);
    for (int32_t k = 0; k <= n / 2; ++k) q[size_t(k)] += std::norm(b[size_t(k)]) / 4;
  }
  // A block from at (frames outside the project are 0), processed.
  auto processed = [&](int32_t at) {
    std::vector<double> v(n, 0.0);
    for (int32_t j = 0; j < n; ++j)
      if (at + j >= 0 && at + j < length) v[size_t(j)] = x[size_t(at + j)] * hann(j);
    auto b = dft(v);
    for (auto& c : b) {
      const double p = std::norm(c), dd = p - 1.5 * q[size_t(&c - b.data())];
      c *= dd > 0 ? std::sqrt(dd / p) : 0.0;
    }
    return b;
  };
  auto value = [&](const std::vector<std::complex<double>>& b, int32_t t) {
    double y = b[0].real() + b[n / 2].real() * (t % 2 ? -1 : 1);
    for (int32_t k = 1; k < n / 2; ++k)
      y += 2 * (b[size_t(k)] * std::conj(turn[size_t((int64_t(k) * t) % n)])).real();
    return y / n;
  };
  // The first half block of the span and the last frames: each frame is the
  // first half of its block and the second half of the one before.
  for (int32_t at : {0, 3 * n}) {
    const auto cur = processed(at), prev = processed(at - h);
    for (int32_t t = 0; t < h && at + t < length; t += 5) {
      const double y = value(cur, t) + value(prev, t + h);
      ASSERT_NEAR(got[size_t(at + t)], std::clamp(std::round(y), -32768.0, 32767.0), 1.0) << at + t;
    }
  }
}

// Precision 2 against a plain reference: a filter bank of hop N/4 whose
// analysis window (2N - 1 taps, Hamming times a sinc of N, summing to 2)
// folds the input into N values, each bin's power less 2 x the learned
// noise (the folded noise's mean power), unfolded under the synthesis
// window (a sinc of N/4) and added up; the first window ends at the span's
// start.
TEST_F(DenoiseTest, FilterBankMatchesAPerSampleReference) {
  const int32_t n = 2048, hop = n / 4, taps = 2 * n - 1, half = n - 1, length = 3 * n + 500;
  const std::vector<float> x = Noise(length, 6000.0f, 8);
  ProjektInfo* noise = NoiseProject(2 * n, 1500.0f);
  ProjektInfo* target = MakeProject(Mono, length);
  Fill(GetTrack(target, 0), x);
  d.precision = 2;
  d.blockSize = n;
  d.factor = 1.0f;
  d.fade = 0;
  ASSERT_EQ(ApplyDSP2NoiseReduction(target, noise, 0, length), 1);
  const std::vector<float> got = Read(GetTrack(target, 0));
  const double sincPi = 3.141590118408203;
  std::vector<double> wa(taps), ws(taps);
  double sum = 0;
  for (int32_t i = -half; i <= half; ++i) {
    const double hamming = i ? 0.54 + 0.46 * std::cos(i * M_PI / half) : 1.0;
    const double a = i ? n * std::sin(i * sincPi / n) / (i * sincPi) : 1.0;
    const double q4 = n / 4;
    const double b = i ? q4 * std::sin(i * sincPi / q4) / (i * sincPi) : 1.0;
    wa[size_t(i + half)] = hamming * a;
    ws[size_t(i + half)] = hamming * b;
    sum += hamming * a;
  }
  for (int32_t j = 0; j < taps; ++j) wa[size_t(j)] *= 2 / sum, ws[size_t(j)] *= sum / 2;
  std::vector<std::complex<double>> turn(n);  // e^(-2 pi i m / N)
  for (int32_t m = 0; m < n; ++m) turn[size_t(m)] = std::polar(1.0, -2 * M_PI * m / n);
  // The folded, transformed window of taps values from `at` of a signal.
  auto folded = [&](const std::vector<float>& v, int32_t at, int32_t size) {
    std::vector<double> f(n, 0.0);
    for (int32_t j = 0; j < taps; ++j)
      if (at + j >= 0 && at + j < size) f[size_t(j % n)] += v[size_t(at + j)] * wa[size_t(j)];
    std::vector<std::complex<double>> b(n / 2 + 1);
    for (int32_t k = 0; k <= n / 2; ++k)
      for (int32_t t = 0; t < n; ++t) b[size_t(k)] += f[size_t(t)] * turn[size_t((int64_t(k) * t) % n)];
    return b;
  };
  // The learned noise: two hops over the 2N frames (the window runs past
  // their end on the second), bins below N/2.
  const std::vector<float> z = Noise(2 * n, 1500.0f, 77);
  std::vector<double> q(n / 2 + 1, 0.0);
  for (int32_t at : {0, hop}) {
    const auto b = folded(z, at, 2 * n);
    for (int32_t k = 0; k < n / 2; ++k) q[size_t(k)] += std::norm(b[size_t(k)]) / 2;
  }
  auto value = [&](const std::vector<std::complex<double>>& b, int32_t t) {
    double y = b[0].real() + b[n / 2].real() * (t % 2 ? -1 : 1);
    for (int32_t k = 1; k < n / 2; ++k)
      y += 2 * (b[size_t(k)] * std::conj(turn[size_t((int64_t(k) * t) % n)])).real();
    return y / n;
  };
  const int32_t first = -7 * hop;
  for (int32_t from : {0, 3 * n}) {
    // The windows that reach [from, from + hop), processed.
    std::vector<std::pair<int32_t, std::vector<std::complex<double>>>> steps;
    for (int32_t at = first; at < from + hop; at += hop) {
      if (at + taps <= from) continue;
      auto b = folded(x, at, length);
      for (int32_t k = 0; k <= n / 2; ++k) {
        const double p = std::norm(b[size_t(k)]), dd = p - 2.0 * q[size_t(k)];
        b[size_t(k)] *= dd > 0 ? std::sqrt(dd / p) : 0.0;
      }
      steps.emplace_back(at, std::move(b));
    }
    for (int32_t t = from; t < from + hop && t < length; t += 3) {
      double y = 0;
      for (const auto& [at, b] : steps)
        if (t >= at && t - at < taps) y += ws[size_t(t - at)] * value(b, (t - at) % n);
      ASSERT_NEAR(got[size_t(t)], std::clamp(std::round(y), -32768.0, 32767.0), 1.0) << t;
    }
  }
}

// The noise is learned on the first run, kept while only the strength
// changes, learned again for another precision or another sample.
TEST_F(DenoiseTest, NoiseIsLearnedOnlyWhenItMust) {
  ProjektInfo* noise = NoiseProject(12000, 1000.0f, 1);
  ProjektInfo* other = NoiseProject(12000, 1000.0f, 2);
  ProjektInfo* target = MakeProject(Mono, 10000);
  Fill(GetTrack(target, 0), Noise(10000, 3000.0f, 3));
  d.blockSize = 2048;
  d.precision = 1;
  ASSERT_EQ(ApplyDSP2NoiseReduction(target, noise, 0, 10000), 1);
  EXPECT_EQ(d.analyses, 1);
  d.factor = 2.0f;
  ASSERT_EQ(ApplyDSP2NoiseReduction(target, noise, 0, 10000), 1);
  EXPECT_EQ(d.analyses, 1);
  d.precision = 2;
  ASSERT_EQ(ApplyDSP2NoiseReduction(target, noise, 0, 10000), 1);
  EXPECT_EQ(d.analyses, 2);
  ASSERT_EQ(ApplyDSP2NoiseReduction(target, other, 0, 10000), 1);
  EXPECT_EQ(d.analyses, 3);
  d.finalRun = true;
  ASSERT_EQ(ApplyDSP2NoiseReduction(target, other, 0, 10000), 1);
  EXPECT_EQ(d.noiseFreed, 1);
  EXPECT_TRUE(d.noise[0].empty());
}

struct RefusalCase {
  int32_t noiseFrames, blockSize, precision, noiseBits, message;
};

TEST_F(DenoiseTest, RefusedRunsLeaveTheSpan) {
  const RefusalCase cases[] = {{1500, 2048, 1, 16, 201},
                               {1500, 8192, 1, 16, 200},
                               {1000, 2048, 2, 16, 201},
                               {9000, 2048, 1, 8, 288}};
  const std::vector<float> x = Noise(5000, 2000.0f, 5);
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.message);
    ProjektInfo* noise = MakeProject(Mono, c.noiseFrames, c.noiseBits);
    ProjektInfo* target = MakeProject(Mono, 5000);
    Fill(GetTrack(target, 0), x);
    d.blockSize = c.blockSize;
    d.precision = static_cast<int16_t>(c.precision);
    EXPECT_EQ(ApplyDSP2NoiseReduction(target, noise, 0, 5000), 0);
    ASSERT_FALSE(ui->shown.empty());
    EXPECT_EQ(ui->shown.back().id, c.message);
    EXPECT_EQ(Read(GetTrack(target, 0)), x);
  }
}

// Precision 0 with noise of 3/4 of a block: one block, divided by one.
TEST_F(DenoiseTest, ShortestNoiseAtTheLowestPrecisionIsOneBlock) {
  ProjektInfo* noise = NoiseProject(1800, 1000.0f);
  ProjektInfo* target = MakeProject(Mono, 6000);
  Fill(GetTrack(target, 0), Noise(6000, 4000.0f, 6));
  d.blockSize = 2048;
  d.precision = 0;
  ASSERT_EQ(ApplyDSP2NoiseReduction(target, noise, 0, 6000), 1);
  const std::vector<float> got = Read(GetTrack(target, 0));
  double energy = 0;
  for (float v : got) energy += double(v) * v;
  EXPECT_GT(energy, 0.0);
  for (int32_t k = 0; k <= 1024; ++k) ASSERT_TRUE(std::isfinite(d.noise[0][k]));
}

// A span that ends at the project's end fades out over its last frames; one
// in the middle keeps its level.
TEST_F(DenoiseTest, FadesOnlyAtTheProjectEdges) {
  const int32_t length = 30000;
  ProjektInfo* noise = NoiseProject(9000, 10.0f);
  ProjektInfo* target = MakeProject(Mono, length);
  d.blockSize = 2048;
  d.precision = 0;
  d.factor = 0.0f;
  d.fade = 1;
  const std::vector<float> x(length, 10000.0f);
  Fill(GetTrack(target, 0), x);
  ASSERT_EQ(ApplyDSP2NoiseReduction(target, noise, 10000, length), 1);
  std::vector<float> got = Read(GetTrack(target, 0));
  EXPECT_NEAR(got[length - 1500], 10000.0f, 1.0f);
  EXPECT_LT(got[length - 2], 100.0f);
  Fill(GetTrack(target, 0), x);
  ASSERT_EQ(ApplyDSP2NoiseReduction(target, noise, 10000, 20000), 1);
  got = Read(GetTrack(target, 0));
  for (int32_t i = 10000; i < 20000; i += 97) ASSERT_NEAR(got[i], 10000.0f, 1.0f) << i;
}

// Both channels of an interleaved track over the selection's frames: the
// frame after it is untouched.
TEST_F(DenoiseTest, StereoTrackChangesOnlyTheSelection) {
  const int32_t frames = 12000;
  ProjektInfo* noise = MakeProject(Interleaved, 9000);
  Fill(GetTrack(noise, 0), Noise(18000, 2000.0f, 2));
  ProjektInfo* target = MakeProject(Interleaved, frames);
  const std::vector<float> x = Noise(2 * frames, 3000.0f, 3);
  Fill(GetTrack(target, 0), x);
  d.blockSize = 2048;
  d.precision = 1;
  ASSERT_EQ(ApplyDSP2NoiseReduction(target, noise, 4000, 8000), 1);
  const std::vector<float> got = Read(GetTrack(target, 0));
  for (int32_t f : {3999, 8000, 8001}) {
    EXPECT_EQ(got[2 * f], x[2 * f]) << f;
    EXPECT_EQ(got[2 * f + 1], x[2 * f + 1]) << f;
  }
  EXPECT_NE(got[2 * 7999 + 1], x[2 * 7999 + 1]);
  EXPECT_NE(got[2 * 4000], x[2 * 4000]);
}

// Every pairing of target and noise layouts: each target channel is
// reduced by its own noise channel (or by the one mono noise). The noise's
// second channel is silence, so a target channel paired with it comes back
// as it was, and one paired with the hiss loses over half its power.
TEST_F(DenoiseTest, EachLayoutPairingTakesItsOwnNoiseChannel) {
  const int32_t frames = 3 * 2048, noiseFrames = 9000;
  // The channels of a project of a layout: (track, stride, offset).
  struct Channel {
    int track, stride, offset;
  };
  auto channels = [](Layout l) {
    if (l == Mono) return std::vector<Channel>{{0, 1, 0}};
    if (l == Interleaved) return std::vector<Channel>{{0, 2, 0}, {0, 2, 1}};
    return std::vector<Channel>{{0, 1, 0}, {1, 1, 0}};
  };
  auto fill = [&](ProjektInfo* p, Layout l, int32_t n, const std::vector<std::vector<float>>& values) {
    const auto cs = channels(l);
    std::vector<std::vector<float>> tracks(TrackCount(p));
    for (auto& t : tracks) t.assign(size_t(n) * cs[0].stride, 0.0f);
    for (size_t c = 0; c < cs.size(); ++c)
      for (int32_t i = 0; i < n; ++i) tracks[size_t(cs[c].track)][size_t(i * cs[c].stride + cs[c].offset)] = values[c][size_t(i)];
    for (size_t t = 0; t < tracks.size(); ++t) Fill(GetTrack(p, int(t)), tracks[t]);
  };
  auto read = [&](ProjektInfo* p, Layout l, int32_t n) {
    std::vector<std::vector<float>> out;
    for (const Channel& c : channels(l)) {
      const std::vector<float> t = Read(GetTrack(p, c.track));
      std::vector<float> v(static_cast<size_t>(n));
      for (int32_t i = 0; i < n; ++i) v[size_t(i)] = t[size_t(i * c.stride + c.offset)];
      out.push_back(v);
    }
    return out;
  };
  const struct {
    Layout target, noise;
    std::vector<bool> reduced;  // per target channel
  } rows[] = {
      {Mono, Mono, {true}},
      {TwoTracks, TwoTracks, {true, false}},
      {Interleaved, Interleaved, {true, false}},
      {TwoTracks, Mono, {true, true}},
      {Interleaved, Mono, {true, true}},
      {Mono, TwoTracks, {true}},
      {Mono, Interleaved, {true}},
      {TwoTracks, Interleaved, {true, false}},
      {Interleaved, TwoTracks, {true, false}},
  };
  d.blockSize = 2048;
  d.precision = 0;
  d.fade = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "target " << r.target << ", noise " << r.noise);
    ProjektInfo* noise = MakeProject(r.noise, noiseFrames);
    const std::vector<float> hiss = Noise(noiseFrames, 3000.0f, 21), silence(noiseFrames, 0.0f);
    fill(noise, r.noise, noiseFrames, {hiss, silence});
    ProjektInfo* target = MakeProject(r.target, frames);
    fill(target, r.target, frames, {Noise(frames, 3000.0f, 5), Noise(frames, 3000.0f, 6)});
    const auto before = read(target, r.target, frames);
    d.finalRun = true;  // nothing learned is kept for the next row
    ASSERT_EQ(ApplyDSP2NoiseReduction(target, noise, 0, frames), 1);
    const auto after = read(target, r.target, frames);
    ASSERT_EQ(after.size(), r.reduced.size());
    for (size_t c = 0; c < after.size(); ++c) {
      double in = 0, out = 0, moved = 0;
      for (int32_t i = 0; i < frames; ++i) {
        in += double(before[c][size_t(i)]) * before[c][size_t(i)];
        out += double(after[c][size_t(i)]) * after[c][size_t(i)];
        moved = std::max(moved, double(std::abs(after[c][size_t(i)] - before[c][size_t(i)])));
      }
      if (r.reduced[c])
        EXPECT_LT(out, in / 2) << "channel " << c;
      else
        EXPECT_LE(moved, 1.0) << "channel " << c;
    }
    DeleteAllProjekts();
  }
}

// A tone under white noise comes out cleaner at every precision.
TEST_F(DenoiseTest, EachPrecisionTakesNoiseOutOfATone) {
  const int32_t length = 44100;
  const std::vector<float> clean = Sine(length, 1000.0, 44100.0, 8000.0f);
  const std::vector<float> hiss = Noise(length, 4000.0f, 5);
  std::vector<float> noisy(clean);
  for (size_t i = 0; i < noisy.size(); ++i) noisy[i] += hiss[i];
  ProjektInfo* noise = NoiseProject(44100, 4000.0f);
  ProjektInfo* target = MakeProject(Mono, length);
  d.blockSize = 2048;
  d.fade = 0;
  for (int16_t precision : {0, 1, 2}) {
    SCOPED_TRACE(precision);
    d.precision = precision;
    Fill(GetTrack(target, 0), noisy);
    ASSERT_EQ(ApplyDSP2NoiseReduction(target, noise, 0, length), 1);
    const std::vector<float> out = Read(GetTrack(target, 0));
    // The unwindowed blocks of the test precision leave edges behind.
    const double gain = Snr(clean, out, 4096, length - 4096) - Snr(clean, noisy, 4096, length - 4096);
    EXPECT_GT(gain, precision == 0 ? 3.0 : 6.0);
  }
}

}  // namespace

namespace {

// The user stops the run between two blocks: 0, so that the dispatcher puts
// the span back; Continue lets it finish.
TEST_F(DenoiseTest, EscapeBetweenBlocksStopsTheRun) {
  const struct {
    const char* name;
    int escapeAt, abortAt;
    UiAnswer answer;
    int result;
  } rows[] = {{"Escape, Cancel", 3, -1, UiAnswer::Button2, 0},
              {"Escape, Continue", 3, -1, UiAnswer::Button1, 1},
              {"abort command", -1, 4, UiAnswer::Button2, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    StoppingUi* s = UseStoppingUi();
    s->escapeAt = r.escapeAt;
    s->abortAt = r.abortAt;
    s->Answer(r.answer);
    ProjektInfo* noise = NoiseProject(9000, 500.0f);
    ProjektInfo* target = MakeProject(Mono, 30000);
    Fill(GetTrack(target, 0), Noise(30000, 3000.0f, 4));
    d.blockSize = 2048;
    d.precision = 1;
    EXPECT_EQ(ApplyDSP2NoiseReduction(target, noise, 0, 30000), r.result);
  }
}

}  // namespace
