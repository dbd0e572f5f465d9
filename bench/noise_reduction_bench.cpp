// The noise reductions. Offline: a 10-minute 44.1 kHz 16-bit stereo wave of
// two tones in white noise opened in place as an HD project and reduced
// whole with a 5-second noise sample in memory, the spectral noise
// reduction at its first opening's preset and the spectral subtraction at
// its defaults, every page written back; beside `sox -D in out noisered
// n.prof 0.21` on the same file (the profile made beforehand, outside the
// timing). All start cold; x_realtime is the audio's length over the wall
// time. Real time: one refill of 8192 stereo frames at N 8192 and the High
// real-time precision; pct_of_play is a refill's time as a share of the
// buffer's play time. Outside the timing, each offline run is checked
// against the same wave reduced in memory: hd_equals_ram is 1 when every
// value is equal (the run is reported as an error otherwise). The outputs
// differ in what they keep: snr_gain_db is the tones' signal to noise ratio
// after over before and tone_change_db the tones' level after over before
// (negative: the reduction took some of the tone too), over ten seconds in
// the middle of each output, for ours and for sox alike.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_projekts.h"
#include "bench/bench_support.h"
#include "bench/ramp_wave.h"
#include "bench/tone_fit.h"
#include "model/base/byteorder.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/corestate.h"
#include "model/project/projekt.h"
#include "model/projfile/openprojekt.h"
#include "model/state/state.h"
#include "model/store/pagecache.h"
#include "model/store/vpointer.h"
#include "spectral/denoise.h"
#include "spectral/denoise_presets.h"
#include "spectral/engine_words.h"
#include "spectral/noise_reduction.h"
#include "spectral/nr_presets.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kSeconds = 600;
constexpr int64_t kNoiseSeconds = 5;
constexpr double kRate = 44100.0;

std::string Folder() {
  static const std::string folder = bench::MadeFolder("tess-noisered");
  return folder;
}

uint32_t Next(uint32_t& s) {
  s = s * 1664525u + 1013904223u;
  return s;
}
float White(uint32_t& s) { return (static_cast<float>(Next(s) >> 8) / 16777216.0f * 2.0f - 1.0f) * 2000.0f; }

// Tones in noise (tone false: the noise alone), written once.
std::string Wave(const std::string& name, int64_t seconds, bool tone) {
  const std::string path = Folder() + name;
  const int64_t frames = static_cast<int64_t>(kRate) * seconds;
  const int64_t bytes = 44 + frames * 4;
  std::error_code ec;
  if (fs::exists(path, ec) && static_cast<int64_t>(fs::file_size(path, ec)) == bytes) return path;
  std::ofstream out(path, std::ios::binary);
  bench::WriteStereo16WaveHeader(out, frames);
  std::vector<int16_t> chunk(2 * 65536);
  uint32_t s = tone ? 17u : 99u;
  for (int64_t f = 0; f < frames;) {
    const int64_t n = std::min<int64_t>(65536, frames - f);
    for (int64_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(f + i) / kRate;
      for (int c = 0; c < 2; ++c) {
        const double v = (tone ? 8000.0 * std::sin(2 * M_PI * (c ? 660.0 : 440.0) * t) : 0.0) + White(s);
        chunk[size_t(2 * i + c)] = static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
      }
    }
    out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(n * 4));
    f += n;
  }
  return path;
}

std::string Input() { return Wave("in.wav", kSeconds, true); }
std::string NoiseWave() { return Wave("noise.wav", kNoiseSeconds, false); }

void ClearOutputs() { bench::ClearFolder(Folder(), {"in.wav", "noise.wav", "n.prof"}); }

// The tones (440 Hz left, 660 Hz right) fitted in ten seconds of the input
// and of a reduced wave file: the counters of what the reduction kept.
void ReportQuality(benchmark::State& state, const std::string& reduced) {
  constexpr size_t kFirst = 300 * 44100, kCount = 10 * 44100;
  double gain = 0, change = 0;
  for (int c = 0; c < 2; ++c) {
    const double f = c ? 660.0 : 440.0;
    const std::vector<double> a = bench::ReadWaveChannel(Input(), c, kFirst, kCount);
    const std::vector<double> b = bench::ReadWaveChannel(reduced, c, kFirst, kCount);
    const bench::ToneFit before = bench::FitTone(a, f, kRate, 0, a.size());
    const bench::ToneFit after = bench::FitTone(b, f, kRate, 0, b.size());
    if (before.residual <= 0 || after.residual <= 0 || before.amplitude <= 0) return;
    // The mean of the two channels' 20 log10: 10 log10 each.
    gain += 10 * std::log10((after.amplitude / after.residual) / (before.amplitude / before.residual));
    change += 10 * std::log10(after.amplitude / before.amplitude);
  }
  state.counters["snr_gain_db"] = gain;
  state.counters["tone_change_db"] = change;
}

// The noise sample in memory: the noise wave's frames in a stereo project.
ProjektInfo* NoiseSample() {
  const auto frames = static_cast<int32_t>(kRate * kNoiseSeconds);
  ProjektInfo* p = bench::MakeRamProjekt("NoiseSample", Folder(), frames, true);
  if (!p) return nullptr;
  std::ifstream in(NoiseWave(), std::ios::binary);
  in.seekg(44);
  std::vector<int16_t> values(static_cast<size_t>(frames) * 2);
  in.read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(values.size() * 2));
  VPointer* vp = CreateVPointer(GetTrack(p, 0), 0, VP_WRITE, 2, "BENCH", __LINE__, 0);
  for (int16_t v : values) WriteSample(vp, v);
  FreeVPointer(vp, "BENCH", __LINE__);
  return p;
}

enum class Engine { Spectral, Subtraction };

void PrepareEngine(Engine engine) {
  if (engine == Engine::Spectral) {
    spectral::SetNRFirstOpenDefaults();
    spectral::ResetNROpening();
    spectral::ApplyNRPreset();
    spectral::AllocNRBuffers();
  } else {
    spectral::OpenDenoiseDialog();
    TheDenoiseState.finalRun = true;
  }
}

int Reduce(Engine engine, ProjektInfo* p, ProjektInfo* noise) {
  return engine == Engine::Spectral ? ApplyDSP1NoiseReduction(p, noise, 0, p->pi_Size)
                                    : ApplyDSP2NoiseReduction(p, noise, 0, p->pi_Size);
}

// The same wave in memory, reduced the same way: the values that differ
// from the HD project's (which the limited cache paged through), or -1
// when the copy could not be made. Outside the timing.
int64_t DifferencesFromRamCopy(Engine engine, ProjektInfo* hd, ProjektInfo* noise) {
  ProjektInfo* ram = bench::MakeRamProjekt("RAMCOPY", Folder(), hd->pi_Size, true);
  if (!ram) return -1;
  constexpr int32_t kChunk = 65536;
  std::vector<int16_t> a(2 * kChunk), b(2 * kChunk);
  {
    std::ifstream in(Input(), std::ios::binary);
    in.seekg(44);
    VPointer* vp = CreateVPointer(GetTrack(ram, 0), 0, VP_WRITE, 2, "BENCH", __LINE__, 0);
    for (int32_t f = 0; f < ram->pi_Size; f += kChunk) {
      const int32_t n = std::min(kChunk, ram->pi_Size - f);
      in.read(reinterpret_cast<char*>(a.data()), static_cast<std::streamsize>(n) * 4);
      for (int32_t i = 0; i < 2 * n; ++i) WriteSample(vp, a[size_t(i)]);
    }
    FreeVPointer(vp, "BENCH", __LINE__);
  }
  PrepareEngine(engine);
  int64_t differ = -1;
  if (Reduce(engine, ram, noise) == 1) {
    differ = 0;
    VPointer* x = CreateVPointer(GetTrack(ram, 0), 0, VP_READ, 2, "BENCH", __LINE__, 0);
    VPointer* y = CreateVPointer(GetTrack(hd, 0), 0, VP_READ, 2, "BENCH", __LINE__, 0);
    for (int32_t f = 0; f < ram->pi_Size; f += kChunk) {
      const int32_t n = std::min(kChunk, ram->pi_Size - f);
      ReadSamples(x, a.data(), 2 * n);
      ReadSamples(y, b.data(), 2 * n);
      for (int32_t i = 0; i < 2 * n; ++i) differ += a[size_t(i)] != b[size_t(i)];
    }
    FreeVPointer(x, "BENCH", __LINE__);
    FreeVPointer(y, "BENCH", __LINE__);
  }
  DeleteProjekt(ram);
  return differ;
}

void RunTenMinutes(benchmark::State& state, Engine engine) {
  const std::string in = Input();
  const std::string work = Folder() + "work.wav";
  for (auto _ : state) {
    state.PauseTiming();
    ResetAllState();
    bench::StartSampleBase(2048);
    TheSettings.UndoFlags = 0;
    ProjektInfo* noise = NoiseSample();
    ProjektInfo* p = bench::OpenColdCopy(in, work);
    if (!p || !noise) return state.SkipWithError("open failed");
    PrepareEngine(engine);
    state.ResumeTiming();
    if (Reduce(engine, p, noise) != 1) return state.SkipWithError("reduction failed");
    WriteAllPagesForPI(p);
    state.PauseTiming();
    const int64_t differ = DifferencesFromRamCopy(engine, p, noise);
    if (differ != 0) return state.SkipWithError(differ < 0 ? "no RAM copy" : "the HD result differs from the RAM copy's");
    state.counters["hd_equals_ram"] = 1;
    ReportQuality(state, work);
    DeleteProjekt(p);
    ResetAllState();
    ClearOutputs();
    state.ResumeTiming();
  }
  state.counters["x_realtime"] = bench::TimesRealtime(state, kSeconds);
}

void BM_SpectralNoiseReductionTenMinutesStereoHd(benchmark::State& state) { RunTenMinutes(state, Engine::Spectral); }
void BM_SubtractionTenMinutesStereoHd(benchmark::State& state) { RunTenMinutes(state, Engine::Subtraction); }

void BM_SoxNoiseredTenMinutesStereo(benchmark::State& state) {
  const std::string program = bench::PeerOrSkip(state, "sox");
  if (program.empty()) return;
  const std::string in = Input();
  const std::string prof = Folder() + "n.prof";
  if (bench::RunQuiet(program, {"sox", NoiseWave(), "-n", "noiseprof", prof}) != 0)
    return state.SkipWithError("sox noiseprof failed");
  const std::string out = Folder() + "sox-out.wav";
  const bool done = bench::RunPeerCold(state, program, {"sox", "-D", in, out, "noisered", prof, "0.21"}, in, "sox", [&] {
    ReportQuality(state, out);
    ClearOutputs();
  });
  if (done) state.counters["x_realtime"] = bench::TimesRealtime(state, kSeconds);
}

// One real-time refill of 8192 stereo frames at N 8192, High.
void BM_NoiseReductionRealtimeRefill(benchmark::State& state) {
  constexpr int32_t kFrames = 8192;
  ResetAllState();
  InitSampleBase();
  ProjektInfo* noise = NoiseSample();
  ProjektInfo* p = bench::MakeRamProjekt("RT.RAP", Folder(), 2 * 44100, true);
  if (!p || !noise) return state.SkipWithError("no project");
  SampleInfo* t = GetTrack(p, 0);
  VPointer* vp = CreateVPointer(t, 0, VP_WRITE, 2, "BENCH", __LINE__, 0);
  uint32_t s = 1;
  for (int32_t i = 0; i < t->si_Length; ++i) WriteSample(vp, White(s) + 6000.0f * std::sin(i * 0.05f));
  FreeVPointer(vp, "BENCH", __LINE__);
  p->pi_RangeInfo.ri_Left = 0;
  p->pi_RangeInfo.ri_Right = p->pi_Size;
  spectral::SetNRFirstOpenDefaults();
  spectral::ResetNROpening();
  spectral::SetNRResolution(3);
  spectral::SetNRRealtimePrecision(4);
  spectral::AllocNRBuffers();
  FFTRealtime = 1;
  FFTEngineState = 1;
  FFTInputRouting = 2;
  FFTLoopPosition = 0;
  FFTBlockLength = 2 * kFrames;
  auto refill = [&] { return ApplyDSP1NoiseReduction(p, noise, 1, 1); };
  refill();  // the first call estimates the profile and builds the bank
  for (auto _ : state) benchmark::DoNotOptimize(refill());
  bench::ReportShareOfPlay(state, kFrames);
  ResetAllState();
}

}  // namespace

BENCHMARK(BM_SpectralNoiseReductionTenMinutesStereoHd)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SubtractionTenMinutesStereoHd)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SoxNoiseredTenMinutesStereo)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_NoiseReductionRealtimeRefill)->Unit(benchmark::kMillisecond);
