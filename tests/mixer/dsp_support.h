#pragma once
// Signals, level measurement and a sox round trip for the channel-strip
// tests: 16-bit interleaved stereo buffers, a sine's amplitude by least
// squares (so rounding and phase do not matter), and sox run on a WAV file
// the test writes.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace dsp {

// frames of a sine on the given channels of a stereo buffer (others 0).
inline std::vector<int16_t> StereoSine(int frames, double freq, int rate, double amplitude, bool left = true,
                                       bool right = true) {
  std::vector<int16_t> b(2 * static_cast<size_t>(frames));
  for (int i = 0; i < frames; i++) {
    const auto v = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * freq * i / rate)));
    b[2 * i] = left ? v : 0;
    b[2 * i + 1] = right ? v : 0;
  }
  return b;
}

// The amplitude of a sine of freq in channel ch over frames [from, to).
inline double Amplitude(const std::vector<int16_t>& b, int ch, double freq, int rate, int from, int to,
                        int channels = 2) {
  double ss = 0, sc = 0, s2 = 0, c2 = 0, cs = 0;
  for (int i = from; i < to; i++) {
    const double w = 2 * std::numbers::pi * freq * i / rate, s = std::sin(w), c = std::cos(w);
    const double x = b[static_cast<size_t>(i) * channels + ch];
    ss += x * s;
    sc += x * c;
    s2 += s * s;
    c2 += c * c;
    cs += s * c;
  }
  // Least squares a sin + b cos.
  const double det = s2 * c2 - cs * cs;
  const double a = (ss * c2 - sc * cs) / det, bb = (sc * s2 - ss * cs) / det;
  return std::hypot(a, bb);
}

inline double Db(double ratio) { return 20 * std::log10(ratio); }

inline void Put16(std::ofstream& f, uint16_t v) { f.put(static_cast<char>(v & 0xFF)).put(static_cast<char>(v >> 8)); }
inline void Put32(std::ofstream& f, uint32_t v) {
  Put16(f, static_cast<uint16_t>(v & 0xFFFF));
  Put16(f, static_cast<uint16_t>(v >> 16));
}

// A 16-bit PCM WAV file, field by field.
inline void WriteWav(const std::string& path, const std::vector<int16_t>& samples, int channels, int rate) {
  std::ofstream f(path, std::ios::binary);
  const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
  f.write("RIFF", 4);
  Put32(f, 36 + bytes);
  f.write("WAVEfmt ", 8);
  Put32(f, 16);
  Put16(f, 1);
  Put16(f, static_cast<uint16_t>(channels));
  Put32(f, static_cast<uint32_t>(rate));
  Put32(f, static_cast<uint32_t>(rate * channels * 2));
  Put16(f, static_cast<uint16_t>(channels * 2));
  Put16(f, 16);
  f.write("data", 4);
  Put32(f, bytes);
  for (int16_t s : samples) Put16(f, static_cast<uint16_t>(s));
}

// Runs sox on samples and gives back its raw 16-bit output (empty when sox
// failed); effects is the effect chain as sox takes it on its command line.
inline std::vector<int16_t> Sox(const std::string& dir, const std::vector<int16_t>& samples, int channels, int rate,
                                const std::string& effects) {
  const std::string in = dir + "sox_in.wav", out = dir + "sox_out.raw";
  WriteWav(in, samples, channels, rate);
  const std::string cmd = "sox -D -q '" + in + "' -t raw -e signed -b 16 -L '" + out + "' " + effects + " 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return {};
  std::ifstream f(out, std::ios::binary);
  std::vector<int16_t> r;
  unsigned char two[2];
  while (f.read(reinterpret_cast<char*>(two), 2)) r.push_back(static_cast<int16_t>(two[0] | (two[1] << 8)));
  return r;
}

}  // namespace dsp
