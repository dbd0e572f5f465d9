#pragma once
// The long input of the file benchmarks: a 44.1 kHz 16-bit stereo wave file
// of two detuned ramps (no silence, so nothing compresses away), written once
// and kept while it has the right size; and sox run on it, the peer of the
// effects that work in RAM.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "model/base/byteorder.h"

namespace bench {

// The 44-byte header of a 44.1 kHz 16-bit stereo PCM wave of `frames` frames.
inline void WriteStereo16WaveHeader(std::ofstream& out, int64_t frames) {
  uint8_t header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16};
  PutLE32(header + 4, static_cast<uint32_t>(36 + frames * 4));
  PutLE16(header + 20, 1);
  PutLE16(header + 22, 2);
  PutLE32(header + 24, 44100);
  PutLE32(header + 28, 44100 * 4);
  PutLE16(header + 32, 4);
  PutLE16(header + 34, 16);
  std::memcpy(header + 36, "data", 4);
  PutLE32(header + 40, static_cast<uint32_t>(frames * 4));
  out.write(reinterpret_cast<const char*>(header), 44);
}

inline int64_t RampWaveBytes(int64_t seconds) { return 44 + 44100 * seconds * 4; }

inline std::string RampWave(const std::string& path, int64_t seconds) {
  const int64_t frames = 44100 * seconds;
  std::error_code ec;
  if (std::filesystem::exists(path, ec) &&
      static_cast<int64_t>(std::filesystem::file_size(path, ec)) == RampWaveBytes(seconds))
    return path;
  std::ofstream out(path, std::ios::binary);
  WriteStereo16WaveHeader(out, frames);
  std::vector<int16_t> chunk(1 << 20);
  for (int64_t done = 0; done < frames * 2;) {
    const auto n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(chunk.size()), frames * 2 - done));
    for (size_t i = 0; i < n; ++i)
      chunk[i] = static_cast<int16_t>((done + static_cast<int64_t>(i)) * ((i & 1) ? 7 : 5));
    out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(n * 2));
    done += static_cast<int64_t>(n);
  }
  return path;
}

// sox with `effect` on a ramp wave of `seconds` made once in the folder
// `folder` below Dir() and kept in the system's cache, once an iteration
// (wall time of the child process, which reads, works and writes); false,
// with the benchmark skipped, when sox is missing or fails.
inline bool SoxOnRamp(benchmark::State& state, const std::string& folder, int64_t seconds,
                      const std::vector<std::string>& effect) {
  const std::string program = PeerOrSkip(state, "sox");
  if (program.empty()) return false;
  const std::string dir = MadeFolder(folder);
  std::vector<std::string> args = {"sox", "-D", RampWave(dir + "in.wav", seconds), dir + "out.wav"};
  args.insert(args.end(), effect.begin(), effect.end());
  for (auto _ : state)
    if (RunQuiet(program, args) != 0) {
      state.SkipWithError("sox failed");
      return false;
    }
  return true;
}

// The time of sox's effect alone, apart from its reading and writing: each
// round runs `sox -D in out kept...` (the copy) and then `sox -D in out
// kept... effect...` on the ramp wave, the latter timed as SoxOnRamp times
// it. Counters over the rounds: whole_ms and copy_ms, the medians of the two
// runs, effect_ms, the median of their differences, and effect_spread_ms,
// the largest difference less the smallest. False, with the benchmark
// skipped, when sox is missing or fails.
inline bool SoxEffectAlone(benchmark::State& state, const std::string& folder, int64_t seconds,
                           const std::vector<std::string>& kept, const std::vector<std::string>& effect) {
  const std::string program = PeerOrSkip(state, "sox");
  if (program.empty()) return false;
  const std::string dir = MadeFolder(folder);
  std::vector<std::string> copy = {"sox", "-D", RampWave(dir + "in.wav", seconds), dir + "out.wav"};
  copy.insert(copy.end(), kept.begin(), kept.end());
  std::vector<std::string> args = copy;
  args.insert(args.end(), effect.begin(), effect.end());
  auto run = [&](const std::vector<std::string>& a) {
    const auto start = std::chrono::steady_clock::now();
    if (RunQuiet(program, a) != 0) return -1.0;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  };
  std::vector<double> whole, copies, alone;
  for (auto _ : state) {
    state.PauseTiming();
    const double c = run(copy);
    state.ResumeTiming();
    const double w = run(args);
    if (c < 0 || w < 0) {
      state.SkipWithError("sox failed");
      return false;
    }
    copies.push_back(c);
    whole.push_back(w);
    alone.push_back(w - c);
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  };
  state.counters["whole_ms"] = median(whole);
  state.counters["copy_ms"] = median(copies);
  state.counters["effect_ms"] = median(alone);
  state.counters["effect_spread_ms"] =
      alone.empty() ? 0.0 : *std::max_element(alone.begin(), alone.end()) - *std::min_element(alone.begin(), alone.end());
  return true;
}

}  // namespace bench
