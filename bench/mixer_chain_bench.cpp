// Items are frames; "realtime" is how many times faster than 44.1 kHz one
// core renders them. The chains are measured on 64 stereo tracks of 4096
// frames (262,144 frames) with every stage on; sox is given the same 262,144
// stereo frames with three equalizer bands, a compander and an echo, once
// as a whole run of the program and once doing nothing (its start-up).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "effects/dynamics_table.h"
#include "effects/eq.h"
#include "mixer/chain.h"
#include "mixer/kernels.h"
#include "mixer/strips.h"
#include "model/base/samplebase.h"
#include "model/project/corestate.h"
#include "model/project/mix.h"
#include "model/project/projekt.h"
#include "model/project/viptypes.h"
#include "model/store/sample.h"

namespace {

// Measures the mixer's track and master chains, its single kernels and sox on pseudo-random 16-bit
// stereo noise. The chain benchmarks share one project, built on first use, whose filter and echo
// state carries over from run to run; the kernel benchmarks work on local records and buffers.
// Setup is done before the timed loops, and one helper turns the frames of an iteration into the
// reported counters. The sox input is as long as all the tracks together, so sox compares with the
// benchmark that counts track frames, not with the one that counts output buffers.
constexpr int kTracks = 64;
constexpr int kFrames = 4096;
constexpr int kRate = 44100;

// The same seed gives the same samples, so runs are comparable. The generator wraps modulo 2^32
// and its upper 16 bits are folded into -10000..10000: seed 1 steps to 1015568748, whose upper
// half is 15496, giving 5496 as the first sample.
std::vector<int16_t> Noise(size_t n, uint32_t seed) {
  std::vector<int16_t> v(n);
  for (auto& s : v) {
    seed = seed * 1664525u + 1013904223u;
    s = static_cast<int16_t>(static_cast<int32_t>(seed >> 16) % 20001 - 10000);
  }
  return v;
}

// The least of the repetitions: on a shared machine the one least disturbed.
double Least(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// The counter is audio seconds per measured second. One buffer of 4096 frames lasts about 92.9 ms,
// so an iteration of 1 ms reports about 93.
void RealTime(benchmark::State& state, int64_t framesPerIteration) {
  state.SetItemsProcessed(state.iterations() * framesPerIteration);
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(framesPerIteration) / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

// A strip with every stage on: three bands, an echo, a compressor with
// distortion.
void EveryStage(MixTrack& m, int i, int channels) {
  m.mt_EQ[0] = {6, 150, 1};
  m.mt_EQ[1] = {-4, 1200, 2};
  m.mt_EQ[2] = {3, 9000, 0.7f};
  // The bands have to be set before this call, which works from them; the echo and the dynamics
  // below follow the same order of fields first, then the call for the rate.
  CalcStripEQAt(&m, kRate);
  // Delays run from 30 to 49 and repeat every 20 tracks, so track 25 gets 35 and the strips do not
  // all share one length.
  m.mt_Echo.echo_Delay = 30 + i % 20;
  m.mt_Echo.echo_Mode = ECHOMODE_FEEDBACK;
  SetEchoDelayAt(&m.mt_Echo, 0.3, kRate, channels);
  m.mt_Dynamics.dyn_Ratio = 4;
  m.mt_Dynamics.dyn_Thres = -20;
  m.mt_Dynamics.dyn_Distortion = 20;
  SetupDynamicsAt(&m.mt_Dynamics, kRate);
}

// Builds the project on the first call and returns the same pointer afterwards, so a change made
// to it by one benchmark is seen by the next.
ProjektInfo* Setup() {
  static ProjektInfo* vip = nullptr;
  if (vip) return vip;
  InitSampleBase();
  InitVIPTypeTable();
  vip = CreateNewVIP(9, kTracks);
  vip->pi_Rate = kRate;
  vip->pi_CardMode = VIPCARDS_SINGLE;
  int i = 0;
  for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t), i++) EveryStage(t->si_Mix, i, 2);
  MixMaster& mm = vip->pi_MixMaster;
  mm.mm_GainL = mm.mm_GainR = 0.9f;
  mm.mm_Width = 120;
  mm.mm_EQ[0] = {2, 80, 1};
  CalcMasterEQAt(&mm, kRate);
  mm.mm_Dynamics.dyn_Ratio = 3;
  mm.mm_Dynamics.dyn_Distortion = 10;
  SetupDynamicsAt(&mm.mm_Dynamics, kRate);
  return vip;
}

void BM_TracksAndMaster(benchmark::State& state) {
  ProjektInfo* vip = Setup();
  std::vector<std::vector<int16_t>> sources, tracks;
  // Seeds 1 to 64 give each track its own material; the master buffer uses 99 and so matches none
  // of them.
  for (int t = 0; t < kTracks; t++) sources.push_back(Noise(2 * kFrames, t + 1));
  tracks = sources;
  auto master = Noise(2 * kFrames, 99);
  std::vector<int16_t> mono(kFrames);
  for (auto _ : state) {
    // Fresh material every buffer, as the renderer hands it over.
    for (int t = 0; t < kTracks; t++) {
      // The chain gets a writable buffer, so the source is kept apart and copied in again; the
      // copy is part of the measured time.
      std::copy(sources[t].begin(), sources[t].end(), tracks[t].begin());
      ProcessTrackChain(vip, t, 2, tracks[t].data(), mono.data(), kFrames);
    }
    ProcessMasterChain(vip, master.data(), kFrames, 0, 1.0);
    benchmark::ClobberMemory();
  }
  // One output buffer of 4096 frames per iteration.
  RealTime(state, kFrames);
}
// The library reports "min" only when the benchmark is run with repetitions.
BENCHMARK(BM_TracksAndMaster)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Least);

// The same work counted as the 262,144 track frames sox is given.
void BM_TrackFrames(benchmark::State& state) {
  ProjektInfo* vip = Setup();
  const auto source = Noise(2 * kFrames, 5);
  auto buffer = source;
  std::vector<int16_t> mono(kFrames);
  for (auto _ : state) {
    for (int t = 0; t < kTracks; t++) {
      std::copy(source.begin(), source.end(), buffer.begin());
      ProcessTrackChain(vip, t, 2, buffer.data(), mono.data(), kFrames);
    }
    // Makes the compiler treat the buffers as read here, so that it cannot drop the writes of the
    // loop.
    benchmark::ClobberMemory();
  }
  // Counts 64 * 4096 = 262,144 frames, so for equal time this shows 64 times the "realtime" of the
  // benchmark above.
  RealTime(state, static_cast<int64_t>(kTracks) * kFrames);
}
BENCHMARK(BM_TrackFrames)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Least);

// Writes the input once per process and hands out the same path afterwards. The stream closes on
// return, so the data is in the file before sox opens it.
std::string SoxInput() {
  static std::string path;
  if (!path.empty()) return path;
  path = (std::filesystem::temp_directory_path() / "tess_bench_sox_in.raw").string();
  const auto samples = Noise(2 * static_cast<size_t>(kTracks) * kFrames, 3);
  std::ofstream f(path, std::ios::binary);
  // Low byte first, as the -L in the sox command expects on any host: -2 is written as FE FF. The
  // whole file is 524,288 samples, or 1,048,576 bytes.
  for (int16_t s : samples) f.put(static_cast<char>(s & 0xFF)).put(static_cast<char>((s >> 8) & 0xFF));
  return path;
}

void RunSox(benchmark::State& state, const std::string& effects) {
  const std::string in = SoxInput();
  const std::string out = (std::filesystem::temp_directory_path() / "tess_bench_sox_out.raw").string();
  // Raw data has no header, so the rate, encoding, width, channels and byte order given here must
  // match what SoxInput writes. -D turns dithering off.
  const std::string cmd = "sox -D -q -t raw -r 44100 -e signed -b 16 -c 2 -L '" + in + "' -t raw '" + out + "' " +
                          effects + " 2>/dev/null";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) {
      state.SkipWithError("sox failed (scripts/deps.sh installs it)");
      break;
    }
  RealTime(state, static_cast<int64_t>(kTracks) * kFrames);
}

void BM_SoxEqualizerCompandEcho(benchmark::State& state) {
  RunSox(state,
         "equalizer 150 1q 6 equalizer 1200 2q -4 equalizer 9000 0.7q 3 compand 0.01,0.1 6:-20,-20,-15 echo 1 1 30 0.3");
}
// Real time is needed because sox works in a child process, whose work does not show in this
// process's CPU time.
BENCHMARK(BM_SoxEqualizerCompandEcho)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", Least);

void BM_SoxStartOnly(benchmark::State& state) { RunSox(state, "trim 0 0"); }
BENCHMARK(BM_SoxStartOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", Least);

// --- one kernel at a time, on one stereo buffer of 4096 frames

void BM_RunEQFilter(benchmark::State& state) {
  MixTrack m = MixStripTemplate;
  m.mt_EQ[1] = {6, 1000, 1};
  CalcStripEQAt(&m, kRate);
  auto b = Noise(2 * kFrames, 1);
  for (auto _ : state) {
    RunEQFilter(&m.mt_EQState[2], b.data(), kFrames, 2, 2);
    benchmark::ClobberMemory();
  }
  RealTime(state, kFrames);
}
BENCHMARK(BM_RunEQFilter);

// A strip's three bands over both channels, as the track chain runs them.
void BM_RunEQCascade(benchmark::State& state) {
  MixTrack m = MixStripTemplate;
  EveryStage(m, 0, 2);
  // Rows are channels and columns are bands, while the strip stores the two channels of a band
  // side by side: the index is 2 * band + channel, so the second channel of the third band is 5.
  EQFilterState* states[2][3] = {{&m.mt_EQState[0], &m.mt_EQState[2], &m.mt_EQState[4]},
                                 {&m.mt_EQState[1], &m.mt_EQState[3], &m.mt_EQState[5]}};
  const auto source = Noise(2 * kFrames, 1);
  auto b = source;
  for (auto _ : state) {
    // Without fresh input the gains of the bands would pile up from one iteration to the next.
    std::copy(source.begin(), source.end(), b.begin());
    RunEQCascade(states, 3, b.data(), kFrames, 2);
    benchmark::ClobberMemory();
  }
  RealTime(state, kFrames);
  // The strip is local, so the buffers its setup attached have to be released before it goes out
  // of scope.
  FreeMixTrackBuffers(&m);
}
BENCHMARK(BM_RunEQCascade);

void BM_RunDynamicsLinked(benchmark::State& state) {
  // A copy, so the settings below leave the shared template as it is.
  DynamicsRecord d = MixStripTemplate.mt_Dynamics;
  d.dyn_Ratio = 4;
  d.dyn_Thres = -20;
  SetupDynamicsAt(&d, kRate);
  auto b = Noise(2 * kFrames, 2);
  for (auto _ : state) {
    RunDynamicsLinked(&d, b.data(), kFrames);
    benchmark::ClobberMemory();
  }
  RealTime(state, kFrames);
}
BENCHMARK(BM_RunDynamicsLinked);

void BM_RunEcho(benchmark::State& state) {
  EchoRecord e{};
  e.echo_Delay = 250;
  // The mode comes from the Arg values of the registration, one run for each, and is set before
  // the delay is set up.
  e.echo_Mode = static_cast<int32_t>(state.range(0));
  SetEchoDelayAt(&e, 0.4, kRate, 2);
  auto b = Noise(2 * kFrames, 3);
  for (auto _ : state) {
    RunEcho(&e, b.data(), kFrames, 2);
    benchmark::ClobberMemory();
  }
  RealTime(state, kFrames);
}
BENCHMARK(BM_RunEcho)->Arg(ECHOMODE_SINGLE)->Arg(ECHOMODE_FEEDBACK)->Arg(ECHOMODE_MULTITAP)->Arg(ECHOMODE_TRACKDELAY);

void BM_RunWaveshaper(benchmark::State& state) {
  DynamicsRecord d{};
  // Built once ahead of the loop, so the figure holds the shaper's cost without that of its table.
  BuildDynamicsTable(40, -6, &d.dyn_DistTable);
  auto b = Noise(2 * kFrames, 4);
  for (auto _ : state) {
    RunWaveshaper(&d, b.data(), kFrames, 2);
    benchmark::ClobberMemory();
  }
  RealTime(state, kFrames);
}
BENCHMARK(BM_RunWaveshaper);

void BM_ApplyStereoWidth(benchmark::State& state) {
  auto b = Noise(2 * kFrames, 5);
  for (auto _ : state) {
    ApplyStereoWidth(b.data(), kFrames, 327 * -20);
    benchmark::ClobberMemory();
  }
  RealTime(state, kFrames);
}
BENCHMARK(BM_ApplyStereoWidth);

void BM_ScaleSamples16(benchmark::State& state) {
  auto b = Noise(2 * kFrames, 6);
  for (auto _ : state) {
    // The length is in samples here, 2 * 4096 = 8192, where the stereo kernels above take frames.
    ScaleSamples16(b.data(), 2 * kFrames, 60000, 1);
    benchmark::ClobberMemory();
  }
  RealTime(state, kFrames);
}
BENCHMARK(BM_ScaleSamples16);

}  // namespace
