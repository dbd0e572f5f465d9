// The plug-in host over 44.1 kHz 16-bit stereo. Limiter: ten minutes held in
// a RAM project through mda's Limiter in place, beside `lv2apply` running
// the same plug-in over a wave file of the same length (its wall time as a
// child process; lv2file is the other peer where installed). Overhead: one
// buffer of 4096 frames through a chain of the tests' gain (conversions in
// and out, the calls), beside the gain's own runs on the same frames.
// Tracks: 64 stereo tracks each through its gain chain, buffer by buffer:
// "realtime" is how many times faster than 44.1 kHz one core keeps up.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_projekts.h"
#include "bench/bench_support.h"
#include "bench/ramp_wave.h"
#include "model/base/samplebase.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "platform/plugin/lv2host.h"
#include "plugins/chain.h"
#include "plugins/host.h"
#include "plugins/offline.h"

namespace {

// Times LV2 plug-ins run through the host's chains, against other programs or against the bare
// plug-in. The benchmarks start with UsePlugIns, directly or through TenMinutes or Peer, because
// it sets the search path and the sample base once for the process. The limiter runs share one
// cached project, while the per-buffer runs build their own chains and small noise buffers. Peer
// turns an argument template into a child process's command line and times the whole process.
const char* const kLimiter = "http://drobilla.net/plugins/mda/Limiter";
const char* const kGain = "http://tessaroven.test/plugins/gain";
constexpr int64_t kSeconds = 600;
// 44100 * 600 is 26,460,000 frames; the product is formed in 64 bits, and a longer kSeconds must
// still fit int32_t after the cast.
constexpr int32_t kFrames = static_cast<int32_t>(44100 * kSeconds);

void UsePlugIns() {
  // The guard keeps a second call from putting the test folder in front of the path again and from
  // repeating InitSampleBase.
  static bool done = false;
  if (done) return;
  done = true;
  const char* system = std::getenv("LV2_PATH");
  // The inherited value is copied into path before setenv replaces the variable it points to. The
  // test folder comes first; /usr/lib/lv2 stands in only when LV2_PATH is unset.
  std::string path = std::string(TESS_TEST_LV2_PATH) + ":" + (system ? system : "/usr/lib/lv2");
  setenv("LV2_PATH", path.c_str(), 1);
  setenv("TESSAROVEN_LV2_PROBE", TESS_LV2_PROBE, 1);
  InitSampleBase();
}

ProjektInfo* TenMinutes() {
  // Kept across calls because the library may enter a benchmark function several times while it
  // settles the iteration count; after a failure p stays null and the next call tries again.
  static ProjektInfo* p = nullptr;
  if (p) return p;
  UsePlugIns();
  p = bench::MakeRamProjekt("BENCHLV2.RAP", "/tmp/", kFrames, true);
  if (p) bench::FillNoise(GetTrack(p, 0), VP_WRITE);
  return p;
}

void BM_LimiterTenMinutes(benchmark::State& state) {
  ProjektInfo* p = TenMinutes();
  if (!p) return state.SkipWithError("no project");
  if (!lv2::FindPlugIn(kLimiter)) return state.SkipWithError("mda-lv2 is not installed");
  PlugInChain* chain = plugins::NewChain(CHAIN_OFFLINE, CHAINKIND_EFFECT, p, 2);
  if (!plugins::AppendPlugIn(chain, kLimiter)) return state.SkipWithError("the limiter was refused");
  for (auto _ : state)
    if (plugins::ApplyChainToProjekt(chain, p, 0, kFrames, 0) != 1) return state.SkipWithError("run failed");
  // kIsRate divides by the elapsed time: 4 passes in 2 seconds give 600 * 4 / 2 = 1200.
  state.counters["realtime"] = benchmark::Counter(static_cast<double>(kSeconds) * state.iterations(),
                                                  benchmark::Counter::kIsRate);
  plugins::FreeChain(chain);
}

// Takes args by value so that the placeholders can be replaced here; only an argument that is
// exactly IN or OUT changes.
void Peer(benchmark::State& state, const std::string& name, std::vector<std::string> args) {
  UsePlugIns();
  const std::string program = bench::FindProgram(name);
  if (program.empty()) return state.SkipWithError((name + " is not installed").c_str());
  const std::string dir = bench::Dir() + "/tess-plugins/";
  std::filesystem::create_directories(dir);
  const std::string in = bench::RampWave(dir + "in.wav", kSeconds);
  for (std::string& a : args) {
    if (a == "IN") a = in;
    if (a == "OUT") a = dir + "out.wav";
  }
  for (auto _ : state)
    if (bench::RunQuiet(program, args) != 0) return state.SkipWithError((name + " failed").c_str());
  state.counters["realtime"] = benchmark::Counter(static_cast<double>(kSeconds) * state.iterations(),
                                                  benchmark::Counter::kIsRate);
}

void BM_Lv2ApplyLimiter(benchmark::State& state) {
  Peer(state, "lv2apply", {"lv2apply", "-i", "IN", "-o", "OUT", kLimiter});
}
void BM_Lv2FileLimiter(benchmark::State& state) {
  Peer(state, "lv2file", {"lv2file", "-b", "4096", "-i", "IN", "-o", "OUT", kLimiter});
}

std::vector<int16_t> Noise(int values) {
  std::vector<int16_t> v(static_cast<size_t>(values));
  uint32_t seed = 7;
  for (int16_t& x : v) {
    // Unsigned wraparound is intended. The top 16 bits modulo 20001, less 10000, give -10000 to
    // 10000; the first seed becomes 1025555898, whose top half 15648 yields 5648. The fixed start
    // makes every run use the same data.
    seed = seed * 1664525u + 1013904223u;
    x = static_cast<int16_t>(static_cast<int32_t>(seed >> 16) % 20001 - 10000);
  }
  return v;
}

void BM_HostOverheadPer4096(benchmark::State& state) {
  UsePlugIns();
  PlugInChain* chain = plugins::NewChain(CHAIN_MIXER, CHAINKIND_MASTER, nullptr, 2);
  if (!plugins::AppendPlugIn(chain, kGain)) return state.SkipWithError("no gain");
  std::vector<int16_t> buffer = Noise(2 * 4096);
  for (auto _ : state) {
    // The length is in bytes: 4096 frames of two 16-bit values are 16384.
    plugins::ProcessChainBuffer16(buffer.data(), 4096 * 4, chain);
    benchmark::DoNotOptimize(buffer.data());
  }
  plugins::FreeChain(chain);
}

void BM_GainOwnRunsPer4096(benchmark::State& state) {
  UsePlugIns();
  std::string error;
  // One instance for each channel, run without any 16-bit conversion, so the gap to
  // BM_HostOverheadPer4096 shows what the chain adds.
  auto left = lv2::Instance::Make(kGain, 44100, &error), right = lv2::Instance::Make(kGain, 44100, &error);
  if (!left || !right) return state.SkipWithError("no gain");
  for (auto _ : state) {
    left->Run(4096);
    right->Run(4096);
    benchmark::DoNotOptimize(left->Out(0));
  }
}

void BM_SixtyFourGainTracks(benchmark::State& state) {
  UsePlugIns();
  const int frames = 1024;
  std::vector<PlugInChain*> chains;
  for (int t = 0; t < 64; t++) {
    chains.push_back(plugins::NewChain(CHAIN_MIXER, CHAINKIND_TRACK, nullptr, 2));
    if (!plugins::AppendPlugIn(chains.back(), kGain)) return state.SkipWithError("no gain");
  }
  // Each track gets its own copy of the same noise, so the loop walks 64 separate buffers.
  std::vector<std::vector<int16_t>> tracks(64, Noise(2 * frames));
  for (auto _ : state)
    for (int t = 0; t < 64; t++) plugins::ProcessChainBuffer16(tracks[t].data(), frames * 4, chains[t]);
  // One iteration takes all 64 tracks through the same 1024 frames, so it counts as 23.2 ms of
  // audio, not 64 times that.
  state.counters["realtime"] = benchmark::Counter(static_cast<double>(frames) / 44100.0 * state.iterations(),
                                                  benchmark::Counter::kIsRate);
  for (PlugInChain* c : chains) plugins::FreeChain(c);
}

}  // namespace

BENCHMARK(BM_LimiterTenMinutes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
// The work happens in a child process, so wall time is needed: this process's CPU time would miss
// it.
BENCHMARK(BM_Lv2ApplyLimiter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Lv2FileLimiter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_HostOverheadPer4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GainOwnRunsPer4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SixtyFourGainTracks)->Unit(benchmark::kMicrosecond)->UseRealTime();
