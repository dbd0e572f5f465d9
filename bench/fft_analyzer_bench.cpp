// Analyze All of the FFT Analyzer: ten minutes of 44.1 kHz 16-bit stereo
// in memory (a RAM project), both channels analysed at n 2048 with the
// Normal (hop n) and High (hop n/2) precisions; beside it a plain loop over
// FFTW's single-precision real transform that makes the same block
// magnitudes from a float array in memory. The counter x_realtime is the
// audio's length over the time taken, on one core.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <vector>

#include "bench/bench_support.h"
#include "model/base/samplebase.h"
#include "model/project/corestate.h"
#include "model/project/projekt.h"
#include "model/state/state.h"
#include "model/store/vpointer.h"
#include "spectral/curve_store.h"
#include "spectral/engine_words.h"
#include "spectral/fft_curves.h"
#include "spectral/fft_drivers.h"
#include "spectral/fft_filter_words.h"

namespace {

constexpr int64_t kSeconds = 600;
constexpr int32_t kRate = 44100;
constexpr int32_t kFrames = static_cast<int32_t>(kSeconds * kRate);
constexpr int32_t kN = 2048;

int16_t Sample(uint32_t& s) {
  s = s * 1664525u + 1013904223u;
  return static_cast<int16_t>(static_cast<int32_t>(s >> 16) - 32768);
}

ProjektInfo* MakeStereo() {
  NewProjekt request{};
  request.np_Length = kFrames;
  request.np_Bits = 16;
  request.np_Mode = MEM_RAM | MEM_STEREO;
  request.np_Tracks = 1;
  request.np_Name = "ANALYSE.RAP";
  request.np_Directory = bench::Dir();
  request.np_Kind = PROJEKT_PHYSICAL;
  request.np_Rate = kRate;
  ProjektInfo* p = MakeProjekt(&request);
  if (!p) return nullptr;
  SampleInfo* t = GetTrack(p, 0);
  VPointer* vp = CreateVPointer(t, 0, VP_WRITE, 2, "BENCH", __LINE__, 0);
  uint32_t s = 7;
  std::vector<int16_t> block(65536);
  for (int64_t done = 0; done < t->si_Length; done += static_cast<int64_t>(block.size())) {
    const int32_t count = static_cast<int32_t>(std::min<int64_t>(block.size(), t->si_Length - done));
    for (int32_t i = 0; i < count; ++i) block[size_t(i)] = Sample(s);
    WriteSamples(vp, block.data(), count);
  }
  FreeVPointer(vp, "BENCH", __LINE__);
  p->pi_RangeInfo.ri_Left = 0;
  p->pi_RangeInfo.ri_Right = kFrames;
  return p;
}

// arg: Analyse_Precision (0 Normal, 1 High).
void BM_AnalyzeAllTenMinutesStereo(benchmark::State& state) {
  ResetAllState();
  InitSampleBase();
  ProjektInfo* p = MakeStereo();
  if (!p) return state.SkipWithError("no project");
  FFTSettings = FFTFilterSettings{};
  FFTSettings.Analyse_Precision = static_cast<int16_t>(state.range(0));
  FFTSettings.Channels = 3;
  FFTSettings.Mode = 1;
  FFTWords.rate = kRate;
  FFTWords.firstAllocation = 1;
  AllocFFTFilterBuffers();
  for (auto _ : state)
    if (AnalyseFFTSpectrum(p, p, 0.0f) != 1) return state.SkipWithError("analysis failed");
  state.counters["x_realtime"] = bench::TimesRealtime(state, kSeconds);
  DeleteProjekt(p);
  ResetAllState();
}

// The same magnitudes by a plain loop: each channel's blocks of n floats
// copied out of the interleaved array, transformed, magnitudes added.
void BM_PlainFftwfMagnitudes(benchmark::State& state) {
  const int32_t hop = state.range(0) == 0 ? kN : kN / 2;
  std::vector<float> audio(static_cast<size_t>(kFrames) * 2);
  uint32_t s = 7;
  for (float& v : audio) v = Sample(s);
  float* in = fftwf_alloc_real(kN);
  fftwf_complex* out = fftwf_alloc_complex(kN / 2 + 1);
  fftwf_plan plan = fftwf_plan_dft_r2c_1d(kN, in, out, FFTW_MEASURE);
  std::vector<float> sum(kN / 2 + 1);
  for (auto _ : state) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    for (int ch = 0; ch < 2; ++ch)
      for (int64_t at = 0; at + kN <= kFrames; at += hop) {
        const float* src = audio.data() + at * 2 + ch;
        for (int32_t j = 0; j < kN; ++j) in[j] = src[2 * j];
        fftwf_execute(plan);
        for (int32_t k = 0; k <= kN / 2; ++k) sum[size_t(k)] += std::sqrt(out[k][0] * out[k][0] + out[k][1] * out[k][1]);
      }
    benchmark::DoNotOptimize(sum.data());
  }
  state.counters["x_realtime"] = bench::TimesRealtime(state, kSeconds);
  fftwf_destroy_plan(plan);
  fftwf_free(in);
  fftwf_free(out);
}

}  // namespace

BENCHMARK(BM_AnalyzeAllTenMinutesStereo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainFftwfMagnitudes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
