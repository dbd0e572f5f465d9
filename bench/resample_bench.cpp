// The time and pitch kernels over a minute of 44.1 kHz audio held in a RAM
// project: resampling 16-bit stereo to 48 kHz linearly and through sincs of
// 24 and 64 taps, beside soxr (high and very high quality) and
// libsamplerate's best sinc on the same minute as floats in memory; the
// phase vocoder at qualities 3 and 5 and the splice stretcher lengthening
// 16-bit mono by 1.25, beside `sox -D in out remix 1 tempo 0.8` and
// `... stretch 1.25` on a wave file of the same length in the system's cache
// (wall time of the child process, which also reads and writes).
// "realtime" is how many times faster than 44.1 kHz one core works through
// the minute. The resamplers' rows also give their THD+N at 1 kHz and 10 kHz
// (thdn_1k_db, thdn_10k_db; outside the timing): two seconds of a -6 dBFS
// 16-bit tone taken to 48 kHz, everything but the tone over the tone in the
// middle second. `sox rate -v` runs as a program on the minute (and on the
// tones, writing floats). Our sinc filters are weaker by design (about
// -55 dB of stop band against sox's -90) and are kept so: these figures say
// how much.
#include <benchmark/benchmark.h>
#include <samplerate.h>
#include <soxr.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_projekts.h"
#include "bench/fft_plans.h"
#include "bench/ramp_wave.h"
#include "bench/tone_fit.h"
#include "effects/phase_vocoder.h"
#include "effects/resample_kernels.h"
#include "model/project/corestate.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "shell/long_action.h"

namespace {

constexpr int64_t kSeconds = 60;
constexpr int32_t kFrames = static_cast<int32_t>(44100 * kSeconds);
constexpr double kUp = 48000.0 / 44100.0;
constexpr double kStretch = 1.25;

// The minute at frame 0, room for the output behind it.
ProjektInfo* Project(bool stereo) {
  static ProjektInfo* made[2] = {nullptr, nullptr};
  ProjektInfo*& p = made[stereo ? 1 : 0];
  if (p) return p;
  p = bench::NoiseProjekt(stereo ? "BENCHRS2.RAP" : "BENCHRS1.RAP", kFrames + static_cast<int32_t>(kFrames * 1.3),
                          stereo, VP_WRITE);
  return p;
}

// Two seconds of a -6 dBFS tone at 44.1 kHz, 16-bit.
std::vector<int16_t> Tone(double frequency) {
  std::vector<int16_t> v(2 * 44100);
  for (size_t i = 0; i < v.size(); ++i)
    v[i] = static_cast<int16_t>(std::lround(16384.0 * std::sin(2 * M_PI * frequency * static_cast<double>(i) / 44100)));
  return v;
}

// The THD+N counters of a resampler, given as the tone at 48 kHz in the
// 16-bit scale (empty: it failed).
void ReportQuality(benchmark::State& state, const std::function<std::vector<double>(const std::vector<int16_t>&)>& to48k) {
  for (double f : {1000.0, 10000.0}) {
    const std::vector<double> out = to48k(Tone(f));
    if (out.size() < 48000) return state.SkipWithError("the tone was not resampled");
    state.counters[f < 5000 ? "thdn_1k_db" : "thdn_10k_db"] = bench::ThdNdB(out, f, 48000);
  }
}

// Ours on a tone in a project of its own: taps 0 is the linear resampler.
std::vector<double> OursOnTone(const std::vector<int16_t>& tone, int taps) {
  const auto n = static_cast<int32_t>(tone.size());
  const int64_t made = ScaledFrames(n, kUp);
  ProjektInfo* p = bench::MakeRamProjekt("TONE.RAP", "/tmp/", n + static_cast<int32_t>(made) + 16, false);
  if (!p) return {};
  SampleInfo* t = GetTrack(p, 0);
  bench::FillTrack(t, [&](int64_t i) { return i < n ? tone[static_cast<size_t>(i)] : int16_t{0}; });
  StartLongAction();
  const KernelSpan span{t, t, 0, n, n, made};
  const int done = taps ? ResampleSinc(span, kUp, taps) : ResampleLinearRange(span, kUp);
  std::vector<int16_t> v(static_cast<size_t>(made));
  VPointer* vp = CreateVPointer(t, n, VP_READ, 2, "BENCH", __LINE__, 0);
  ReadSamples(vp, v.data(), static_cast<int32_t>(made));
  FreeVPointer(vp, "BENCH", __LINE__);
  DeleteProjekt(p);
  if (done != 1) return {};
  return std::vector<double>(v.begin(), v.end());
}

std::vector<float> AsFloats(const std::vector<int16_t>& tone) {
  std::vector<float> v(tone.size());
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(tone[i]) / 32768.0f;
  return v;
}

std::vector<double> FromFloats(const std::vector<float>& v, size_t n) {
  std::vector<double> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<double>(v[i]) * 32768.0;
  return out;
}

KernelSpan Span(ProjektInfo* p, double factor) {
  SampleInfo* t = GetTrack(p, 0);
  return KernelSpan{t, t, 0, kFrames, kFrames, ScaledFrames(kFrames, factor)};
}

void BM_ResampleLinear(benchmark::State& state) {
  ProjektInfo* p = Project(true);
  if (!p) return state.SkipWithError("no project");
  for (auto _ : state) {
    StartLongAction();
    if (ResampleLinearRange(Span(p, kUp), kUp) != 1) return state.SkipWithError("failed");
  }
  bench::ReportRealtime(state, kSeconds);
  ReportQuality(state, [](const std::vector<int16_t>& tone) { return OursOnTone(tone, 0); });
}

void BM_ResampleSinc(benchmark::State& state) {
  ProjektInfo* p = Project(true);
  if (!p) return state.SkipWithError("no project");
  const int taps = static_cast<int>(state.range(0));
  for (auto _ : state) {
    StartLongAction();
    if (ResampleSinc(Span(p, kUp), kUp, taps) != 1) return state.SkipWithError("failed");
  }
  bench::ReportRealtime(state, kSeconds);
  ReportQuality(state, [taps](const std::vector<int16_t>& tone) { return OursOnTone(tone, taps); });
}

// The minute as interleaved stereo floats.
const std::vector<float>& Floats() {
  static std::vector<float> v;
  if (v.empty()) {
    v.resize(static_cast<size_t>(kFrames) * 2);
    uint32_t seed = 1;
    for (float& x : v) {
      seed = seed * 1664525u + 1013904223u;
      x = static_cast<float>(static_cast<int32_t>(seed >> 16) % 20001 - 10000) / 32768.0f;
    }
  }
  return v;
}

void BM_Soxr(benchmark::State& state) {
  const std::vector<float>& in = Floats();
  std::vector<float> out(static_cast<size_t>(kFrames * kUp + 16) * 2);
  const soxr_quality_spec_t q = soxr_quality_spec(static_cast<unsigned long>(state.range(0)), 0);
  const soxr_runtime_spec_t oneCore = soxr_runtime_spec(1);
  // A first call outside the timing: the output's pages are touched once.
  {
    size_t done = 0, made = 0;
    soxr_oneshot(44100, 48000, 2, in.data(), kFrames, &done, out.data(), out.size() / 2, &made, nullptr, &q,
                 &oneCore);
  }
  for (auto _ : state) {
    size_t done = 0, made = 0;
    if (soxr_oneshot(44100, 48000, 2, in.data(), kFrames, &done, out.data(), out.size() / 2, &made, nullptr, &q,
                     &oneCore))
      return state.SkipWithError("soxr failed");
    benchmark::DoNotOptimize(out.data());
  }
  bench::ReportRealtime(state, kSeconds);
  ReportQuality(state, [&q, &oneCore](const std::vector<int16_t>& tone) -> std::vector<double> {
    const std::vector<float> in = AsFloats(tone);
    std::vector<float> out(static_cast<size_t>(static_cast<double>(in.size()) * kUp) + 16);
    size_t done = 0, made = 0;
    if (soxr_oneshot(44100, 48000, 1, in.data(), in.size(), &done, out.data(), out.size(), &made, nullptr, &q,
                     &oneCore))
      return {};
    return FromFloats(out, made);
  });
}

void BM_LibsamplerateBest(benchmark::State& state) {
  const std::vector<float>& in = Floats();
  std::vector<float> out(static_cast<size_t>(kFrames * kUp + 16) * 2);
  for (auto _ : state) {
    SRC_DATA d{};
    d.data_in = in.data();
    d.input_frames = kFrames;
    d.data_out = out.data();
    d.output_frames = static_cast<long>(out.size() / 2);
    d.src_ratio = kUp;
    if (src_simple(&d, SRC_SINC_BEST_QUALITY, 2) != 0) return state.SkipWithError("libsamplerate failed");
    benchmark::DoNotOptimize(out.data());
  }
  bench::ReportRealtime(state, kSeconds);
  ReportQuality(state, [](const std::vector<int16_t>& tone) -> std::vector<double> {
    const std::vector<float> in = AsFloats(tone);
    std::vector<float> out(static_cast<size_t>(static_cast<double>(in.size()) * kUp) + 16);
    SRC_DATA d{};
    d.data_in = in.data();
    d.input_frames = static_cast<long>(in.size());
    d.data_out = out.data();
    d.output_frames = static_cast<long>(out.size());
    d.src_ratio = kUp;
    if (src_simple(&d, SRC_SINC_BEST_QUALITY, 1) != 0) return {};
    return FromFloats(out, static_cast<size_t>(d.output_frames_gen));
  });
}

// The stretch as the program runs it (quality 5's analysis on a second
// thread), and held to the calling thread.
void PhaseVocoder(benchmark::State& state, int threads) {
  bench::MeasuredFFTPlans();
  ProjektInfo* p = Project(false);
  if (!p) return state.SkipWithError("no project");
  VocoderCall v;
  v.source = v.target = GetTrack(p, 0);
  v.inFrames = kFrames;
  v.outFrames = ScaledFrames(kFrames, kStretch);
  v.targetStart = kFrames;
  v.quality = static_cast<int>(state.range(0));
  v.threads = threads;
  for (auto _ : state) {
    StartLongAction();
    if (RunPhaseVocoder(v) != 1) return state.SkipWithError("failed");
  }
  bench::ReportRealtime(state, kSeconds);
}

void BM_PhaseVocoder(benchmark::State& state) { PhaseVocoder(state, 0); }
void BM_PhaseVocoderOneThread(benchmark::State& state) { PhaseVocoder(state, 1); }

void BM_Splice(benchmark::State& state) {
  ProjektInfo* p = Project(false);
  if (!p) return state.SkipWithError("no project");
  for (auto _ : state) {
    StartLongAction();
    if (StretchSpliceRange(Span(p, kStretch), kStretch, 1000) != 1) return state.SkipWithError("failed");
  }
  bench::ReportRealtime(state, kSeconds);
}

// The effect on the first channel, timed with the remix, and also alone
// (counters: the remix's run without the effect taken off).
void Sox(benchmark::State& state, const std::vector<std::string>& effect) {
  if (bench::SoxEffectAlone(state, "tess-resample", kSeconds, {"remix", "1"}, effect))
    bench::ReportRealtime(state, kSeconds);
}

void BM_SoxTempo(benchmark::State& state) { Sox(state, {"tempo", "0.8"}); }

// `sox rate -v` on the stereo minute (wall time of the program, which also
// reads and writes the file; the rate alone in counters), its THD+N on the
// tones written as floats.
void BM_SoxRateVeryHigh(benchmark::State& state) {
  if (!bench::SoxEffectAlone(state, "tess-resample", kSeconds, {}, {"rate", "-v", "48000"})) return;
  bench::ReportRealtime(state, kSeconds);
  const std::string program = bench::FindProgram("sox");
  const std::string dir = bench::MadeFolder("tess-resample");
  ReportQuality(state, [&](const std::vector<int16_t>& tone) -> std::vector<double> {
    bench::WriteWave16(dir + "tone.wav", tone, 1, 44100);
    if (bench::RunQuiet(program, {"sox", "-D", dir + "tone.wav", "-e", "floating-point", "-b", "32",
                                  dir + "tone48.wav", "rate", "-v", "48000"}) != 0)
      return {};
    return bench::ReadWaveChannel(dir + "tone48.wav", 0);
  });
}
void BM_SoxStretch(benchmark::State& state) { Sox(state, {"stretch", "1.25"}); }

}  // namespace

BENCHMARK(BM_ResampleLinear)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_ResampleSinc)->Arg(24)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Soxr)->Arg(SOXR_HQ)->Arg(SOXR_VHQ)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LibsamplerateBest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_SoxRateVeryHigh)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PhaseVocoder)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_PhaseVocoderOneThread)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_SoxTempo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Splice)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_SoxStretch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
