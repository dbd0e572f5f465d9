#pragma once
// The length-changing kernels written out sample by sample on plain arrays
// of one channel, step for step as their design reads (a cursor with a
// pair of values, a ring of N + 1 slots, a surplus counted frame by frame),
// and the helpers that put float values into tracks and take them out, and
// measure a sine's amplitude, phase and frequency.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "effects/resample_kernels.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"

namespace resample_ref {

using Signal = std::vector<float>;

// Frame k of a channel, silence outside.
inline float At(const Signal& x, int64_t k) { return k >= 0 && k < static_cast<int64_t>(x.size()) ? x[k] : 0.0f; }

inline float Store(float v, int bytes) {
  if (bytes == 4) return v;
  const float lo = bytes == 1 ? -128.0f : -32768.0f, hi = bytes == 1 ? 127.0f : 32767.0f;
  return v > hi ? hi : v < lo ? lo : std::trunc(v);
}

inline Signal Linear(const Signal& x, int64_t m, double f, int bytes) {
  const auto step = static_cast<uint32_t>(1048576.0 / f);
  uint32_t phase = 0;
  int64_t cursor = 0;
  float a = At(x, 0), b = At(x, 1);
  Signal y;
  for (int64_t j = 0; j < m; ++j) {
    phase += step;
    if (phase >= (1u << 20)) {
      const uint32_t n = phase >> 20;
      phase -= n << 20;
      for (uint32_t i = 0; i < n; ++i) {
        a = b;
        ++cursor;
        b = At(x, cursor);
      }
    }
    if (bytes == 4) {
      y.push_back(a + (b - a) * (static_cast<float>(phase >> 5) / 32768.0f));
    } else {
      const int diff = static_cast<int>(b) - static_cast<int>(a);
      y.push_back(Store(static_cast<float>(static_cast<int>(a) + ((diff * static_cast<int>(phase >> 5)) >> 15)), bytes));
    }
  }
  return y;
}

inline Signal Sinc(const Signal& x, int64_t m, double f, int taps, bool down, int bytes) {
  const int n = taps <= 0 ? 1 : taps;
  std::vector<float> h(n + 1);
  BuildSincKernel(h.data(), n, f, down);
  std::vector<float> ring(n + 1, 0.0f);
  int write = 0;
  const auto push = [&](float v) {
    ring[write] = v;
    write = write == n ? 0 : write + 1;
  };
  const auto convolve = [&] {
    float acc = 0;
    int read = write == 0 ? n : write - 1;
    for (int k = 0; k < n; ++k) {
      acc += ring[read] * h[k];
      read = read == 0 ? n : read - 1;
    }
    return acc;
  };
  const float step = static_cast<float>(1.0 / f);
  float phase = 1.0f;
  int64_t cursor = 0;
  float a = At(x, 0), b = At(x, 1);
  Signal y;
  for (int64_t j = 1 - n; j <= m; ++j) {
    float v;
    if (down) {
      const auto jj = static_cast<int64_t>(static_cast<float>(j) * step);
      phase += step;
      while (phase >= 1.0f) {
        phase -= 1.0f;
        a = b;
        float in = 0.0f;
        if (jj >= 1 - n / 2) in = At(x, ++cursor);
        push(in);
        b = convolve();
      }
      v = a + (b - a) * phase;
    } else {
      phase += step;
      while (phase >= 1.0f) {
        phase -= 1.0f;
        a = b;
        b = j < 1 - n / 2 ? 0.0f : At(x, ++cursor);
      }
      push(a + (b - a) * phase);
      v = convolve();
    }
    if (j >= 1) y.push_back(Store(v, bytes));
  }
  return y;
}

// The splice stretcher over the channels of a track together.
inline std::vector<Signal> Splice(const std::vector<Signal>& x, int64_t m, double f, int fadeFrames, int bytes) {
  const int64_t fade = fadeFrames < 1 ? 1000 : fadeFrames;
  const int64_t n = static_cast<int64_t>(x[0].size());
  std::vector<Signal> y(x.size(), Signal(static_cast<size_t>(m), 0.0f));
  int64_t out = 0;
  const auto put = [&](size_t c, float v) { y[c][static_cast<size_t>(out)] = Store(v, bytes); };
  const auto xfade = [&](int64_t a, int64_t b, int64_t count) {
    const int64_t step = (int64_t{1} << 31) / count;
    for (size_t c = 0; c < x.size(); ++c) {
      int64_t ga = int64_t{1} << 31, gb = 0;
      const int64_t at = out;
      for (int64_t i = 0; i < count; ++i, ++out) {
        const float va = At(x[c], a + i), vb = At(x[c], b + i);
        if (bytes == 4)
          put(c, va * (static_cast<float>(ga / 65536) / 32768.0f) + vb * (static_cast<float>(gb / 65536) / 32768.0f));
        else
          put(c, static_cast<float>((static_cast<int64_t>(va) * (ga / 65536) + static_cast<int64_t>(vb) * (gb / 65536)) >> 15));
        ga -= step;
        gb += step;
      }
      if (c + 1 < x.size()) out = at;
    }
  };
  const bool shorten = static_cast<int64_t>(f * 1048576.0) <= 1048576;
  const int64_t d = shorten ? static_cast<int64_t>(1048576.0 / f) - 1048576 : static_cast<int64_t>(f * 1048576.0) - 1048576;
  int64_t p = 0, acc = 0, in = 0;
  const auto step1 = [&] {
    acc += d;
    if (acc > 0xFFFFF) {
      p += acc >> 20;
      acc &= 0xFFFFF;
    }
  };
  const auto copy1 = [&] {
    for (size_t c = 0; c < x.size(); ++c) put(c, At(x[c], in));
    ++in;
    ++out;
    step1();
  };
  while (in < n && out < m) {
    if (p > fade) {
      int64_t l = std::min(p, m - out);
      l = std::min(l, shorten ? (n - in) / 2 : in);
      if (l == 0) {
        copy1();
        continue;
      }
      if (shorten) {
        xfade(in, in + l, l);
        in += 2 * l;
        p = 0;
        for (int64_t i = 0; i < l; ++i) step1();
      } else {
        xfade(in, in - l, l);
        p = 0;
        step1();
      }
    } else {
      copy1();
    }
  }
  if (out < m) {
    const int64_t r = m - out;
    const int64_t fx = std::min({fade, out, n - r});
    if (fx > 0) {
      out -= fx;
      xfade(n - fx, n - fx - r, fx);
    }
    for (int64_t i = 0; i < r; ++i) {
      for (size_t c = 0; c < x.size(); ++c) put(c, At(x[c], n - r + i));
      ++out;
    }
  }
  return y;
}

// --- tracks

inline std::vector<float> ReadValues(SampleInfo* t, int64_t at, int64_t n) {
  std::vector<float> v(static_cast<size_t>(n));
  VPointer* vp = CreateVPointer(t, static_cast<int32_t>(at), VP_READ, t->si_BytesPerSample, "TEST", __LINE__, 0);
  for (auto& x : v) x = ReadSample(vp);
  FreeVPointer(vp, "TEST", __LINE__);
  return v;
}

inline void WriteValues(SampleInfo* t, const std::vector<float>& v, int64_t at = 0) {
  VPointer* vp = CreateVPointer(t, static_cast<int32_t>(at), VP_WRITE, t->si_BytesPerSample, "TEST",
                                __LINE__, 0);
  for (float x : v) WriteSample(vp, x);
  FreeVPointer(vp, "TEST", __LINE__);
}

// Channel c of frames [from, from + n) of a track.
inline Signal Channel(SampleInfo* t, int c, int64_t from, int64_t n) {
  const int ch = std::max(t->si_Channels, 1);
  const std::vector<float> v = ReadValues(t, from * ch, n * ch);
  Signal out(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) out[i] = v[static_cast<size_t>(i * ch + c)];
  return out;
}

// --- measuring a sine

struct SineFit {
  double amplitude = 0, phase = 0, snrDb = 0;
};
// Least squares of a sine of frequency hz (cycles per sample hz / rate) on
// x: amplitude, phase and the ratio of the sine to what is left, in dB.
inline SineFit FitSine(const Signal& x, double hz, double rate, size_t from = 0, size_t to = 0) {
  if (to == 0 || to > x.size()) to = x.size();
  double sc = 0, cc = 0, ss = 0, xs = 0, xc = 0;
  for (size_t i = from; i < to; ++i) {
    const double w = 2 * M_PI * hz * static_cast<double>(i) / rate;
    const double s = std::sin(w), c = std::cos(w);
    ss += s * s, cc += c * c, sc += s * c, xs += x[i] * s, xc += x[i] * c;
  }
  const double det = ss * cc - sc * sc;
  const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
  double sig = 0, err = 0;
  for (size_t i = from; i < to; ++i) {
    const double w = 2 * M_PI * hz * static_cast<double>(i) / rate;
    const double fit = a * std::sin(w) + b * std::cos(w);
    sig += fit * fit;
    err += (x[i] - fit) * (x[i] - fit);
  }
  SineFit f;
  f.amplitude = std::hypot(a, b);
  f.phase = std::atan2(b, a);
  f.snrDb = 10 * std::log10(sig / std::max(err, 1e-30));
  return f;
}

// The frequency of a steady sine near hz: the phase drift of the fits over
// two windows of the signal a second or so apart.
inline double MeasureFrequency(const Signal& x, double hz, double rate, size_t from, size_t to, size_t window) {
  const SineFit a = FitSine(x, hz, rate, from, from + window);
  const SineFit b = FitSine(x, hz, rate, to - window, to);
  double drift = b.phase - a.phase;
  const double t = static_cast<double>(to - window - from) / rate;
  // The phase of a fit is taken against the same time origin, so a
  // frequency off by df drifts by 2 pi df t.
  drift = std::remainder(drift, 2 * M_PI);
  return hz + drift / (2 * M_PI * t);
}

inline double Cents(double measured, double wanted) { return 1200.0 * std::log2(measured / wanted); }

}  // namespace resample_ref
