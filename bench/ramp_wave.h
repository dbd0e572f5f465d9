#pragma once
// The long input of the file benchmarks: a 44.1 kHz 16-bit stereo wave file
// of two detuned ramps (no silence, so nothing compresses away), written once
// and kept while it has the right size; and sox run on it, the peer of the
// effects that work in RAM.
#include <algorithm>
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

}  // namespace bench
