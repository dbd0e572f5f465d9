#pragma once
// The quality figures of the benchmarks whose outputs differ from their
// peers': a tone of known frequency fitted to an output by least squares
// (a sine, a cosine and a constant), its amplitude and what is left beside
// it, and the wave files a peer program reads and writes.
#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

struct ToneFit {
  double amplitude = 0;  // of the fitted tone
  double residual = 0;   // RMS of what is left after it
};

// The tone of `frequency` (Hz at `rate`) in x[from, to).
inline ToneFit FitTone(const std::vector<double>& x, double frequency, double rate, size_t from, size_t to) {
  to = std::min(to, x.size());
  ToneFit fit;
  if (from + 16 > to) return fit;
  // The normal equations of the basis cos, sin, 1.
  double a[3][4] = {};
  const double w = 2 * M_PI * frequency / rate;
  for (size_t i = from; i < to; ++i) {
    const double b[3] = {std::cos(w * static_cast<double>(i)), std::sin(w * static_cast<double>(i)), 1.0};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) a[r][c] += b[r] * b[c];
      a[r][3] += b[r] * x[i];
    }
  }
  for (int p = 0; p < 3; ++p)
    for (int r = 0; r < 3; ++r) {
      if (r == p || a[p][p] == 0) continue;
      const double k = a[r][p] / a[p][p];
      for (int c = 0; c < 4; ++c) a[r][c] -= k * a[p][c];
    }
  const double cc = a[0][3] / a[0][0], ss = a[1][3] / a[1][1], dc = a[2][3] / a[2][2];
  double left = 0;
  for (size_t i = from; i < to; ++i) {
    const double t = w * static_cast<double>(i);
    const double e = x[i] - cc * std::cos(t) - ss * std::sin(t) - dc;
    left += e * e;
  }
  fit.amplitude = std::hypot(cc, ss);
  fit.residual = std::sqrt(left / static_cast<double>(to - from));
  return fit;
}

// THD+N in dB: everything but the tone over the tone, measured over the
// middle half of x (the filters' start and end left out).
inline double ThdNdB(const std::vector<double>& x, double frequency, double rate) {
  const ToneFit f = FitTone(x, frequency, rate, x.size() / 4, 3 * x.size() / 4);
  return 20 * std::log10(std::max(f.residual, 1e-30) / std::max(f.amplitude / std::sqrt(2.0), 1e-30));
}

// A 16-bit wave file of interleaved values.
inline void WriteWave16(const std::string& path, const std::vector<int16_t>& values, int channels, int rate) {
  std::ofstream out(path, std::ios::binary);
  auto le = [&out](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>(v >> (8 * i)));
  };
  const auto data = static_cast<uint32_t>(values.size() * 2);
  out.write("RIFF", 4);
  le(36 + data, 4);
  out.write("WAVEfmt ", 8);
  le(16, 4);
  le(1, 2);
  le(static_cast<uint32_t>(channels), 2);
  le(static_cast<uint32_t>(rate), 4);
  le(static_cast<uint32_t>(rate * 2 * channels), 4);
  le(static_cast<uint32_t>(2 * channels), 2);
  le(16, 2);
  out.write("data", 4);
  le(data, 4);
  for (int16_t v : values) le(static_cast<uint16_t>(v), 2);
}

// One channel of a 16-bit PCM or 32-bit float wave file, in the 16-bit
// scale, from frame `first` on for up to `count` frames; empty when the
// file is neither.
inline std::vector<double> ReadWaveChannel(const std::string& path, int channel, size_t first = 0,
                                           size_t count = SIZE_MAX) {
  std::ifstream in(path, std::ios::binary);
  auto le = [](const uint8_t* b, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[i];
    return v;
  };
  std::vector<double> out;
  uint32_t channels = 0, bits = 0;
  in.seekg(12);
  uint8_t head[8];
  while (in.read(reinterpret_cast<char*>(head), 8)) {
    const uint32_t size = le(head + 4, 4);
    const std::streamoff body = in.tellg();
    if (std::memcmp(head, "fmt ", 4) == 0) {
      uint8_t fmt[16];
      if (!in.read(reinterpret_cast<char*>(fmt), 16)) return out;
      channels = le(fmt + 2, 2);
      bits = le(fmt + 14, 2);
    } else if (std::memcmp(head, "data", 4) == 0) {
      if (channels == 0 || (bits != 16 && bits != 32)) return out;
      const size_t frame = channels * bits / 8;
      const size_t frames = std::min<size_t>(size / frame, SIZE_MAX);
      if (first >= frames) return out;
      const size_t n = std::min(count, frames - first);
      std::vector<uint8_t> bytes(n * frame);
      in.seekg(body + static_cast<std::streamoff>(first * frame));
      in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      const size_t got = static_cast<size_t>(in.gcount()) / frame;
      for (size_t i = 0; i < got; ++i) {
        const uint8_t* p = bytes.data() + i * frame + static_cast<size_t>(channel) * bits / 8;
        if (bits == 16) {
          out.push_back(static_cast<int16_t>(le(p, 2)));
        } else {
          const uint32_t v = le(p, 4);
          float f;
          std::memcpy(&f, &v, 4);
          out.push_back(static_cast<double>(f) * 32768.0);
        }
      }
      return out;
    }
    in.seekg(body + static_cast<std::streamoff>(size + (size & 1)));
  }
  return out;
}

}  // namespace bench
