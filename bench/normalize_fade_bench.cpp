// Normalize (the peak search, then the scaling), Fade In/Out and Switch
// Channels over ten minutes of 44.1 kHz 16-bit stereo held in a RAM project,
// beside sox doing the same to the same data as a wave file in the system's
// cache: `sox -D in out gain -n`, `fade t 600`, `remix 2 1`. Items are
// frames; "realtime" is how many times faster than 44.1 kHz one core works
// through them (one run of sox reads, works and writes: wall time of the
// child process).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bench/bench_projekts.h"
#include "bench/long_action_passes.h"
#include "bench/ramp_wave.h"
#include "bench/tone_fit.h"
#include "effects/fade.h"
#include "effects/normalize.h"
#include "model/base/settings.h"
#include "model/project/corestate.h"
#include "model/project/projekt.h"
#include "model/store/overview.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "shell/long_action.h"

namespace {

constexpr int64_t kSeconds = 600;
constexpr int32_t kFrames = static_cast<int32_t>(44100 * kSeconds);

ProjektInfo* Project() {
  static ProjektInfo* p = nullptr;
  if (p) return p;
  p = bench::NoiseProjekt("BENCHNRM.RAP", kFrames, true, VP_WRITE);
  if (!p) return nullptr;
  SampleInfo* s = GetTrack(p, 0);
  CalcGraphicData(s->si_Overview, 0, s->si_Overview->si_Length, 0);
  p->pi_RangeInfo.ri_Left = 0;
  p->pi_RangeInfo.ri_Right = kFrames;
  return p;
}

// --- the same results as sox: one second of the data through our code and
// through sox, the largest difference in LSB (sox rounds, we truncate: 1)

std::vector<int16_t> Head(ProjektInfo* p, int32_t frames) {
  std::vector<int16_t> v(static_cast<size_t>(frames) * 2);
  VPointer* vp = CreateSamplePointer(GetTrack(p, 0), 0, VP_READ, "BENCH", __LINE__, 0);
  ReadSamples(vp, v.data(), static_cast<int32_t>(v.size()));
  FreeSamplePointer(vp, "BENCH", __LINE__);
  return v;
}

// Interleaved stereo values of a 16-bit wave file.
std::vector<int16_t> ReadWave(const std::string& path) {
  const std::vector<double> left = bench::ReadWaveChannel(path, 0), right = bench::ReadWaveChannel(path, 1);
  std::vector<int16_t> out;
  for (size_t i = 0; i < std::min(left.size(), right.size()); ++i) {
    out.push_back(static_cast<int16_t>(left[i]));
    out.push_back(static_cast<int16_t>(right[i]));
  }
  return out;
}

// The largest difference between ours (run on a one-second copy) and sox's
// effect on the same second; -1 when sox is missing or failed.
template <typename Ours>
double SoxDifference(std::vector<std::string> effect, Ours&& ours) {
  const std::string program = bench::FindProgram("sox");
  if (program.empty()) return -1;
  const std::string dir = bench::MadeFolder("tess-normalize-fade");
  const std::vector<int16_t> data = Head(Project(), 44100);
  bench::WriteWave16(dir + "check.wav", data, 2, 44100);
  std::vector<std::string> args = {"sox", "-D", dir + "check.wav", dir + "check-out.wav"};
  args.insert(args.end(), effect.begin(), effect.end());
  if (bench::RunQuiet(program, args) != 0) return -1;
  const std::vector<int16_t> want = ReadWave(dir + "check-out.wav");
  ProjektInfo* q = bench::MakeRamProjekt("BENCHCHK.RAP", "/tmp/", 44100, true);
  if (!q) return -1;
  VPointer* vp = CreateSamplePointer(GetTrack(q, 0), 0, VP_WRITE, "BENCH", __LINE__, 0);
  WriteSamples(vp, data.data(), static_cast<int32_t>(data.size()));
  FreeSamplePointer(vp, "BENCH", __LINE__);
  q->pi_RangeInfo.ri_Left = 0;
  q->pi_RangeInfo.ri_Right = 44100;
  ours(q);
  const std::vector<int16_t> got = Head(q, 44100);
  DeleteProjekt(q);
  if (want.size() != got.size()) return -1;
  double worst = 0;
  for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(double(got[i]) - want[i]));
  return worst;
}

void BM_Normalize(benchmark::State& state) {
  ProjektInfo* p = Project();
  if (!p) return state.SkipWithError("no project");
  // sox's gain -n is vol F with F the full scale over the peak.
  const double check = SoxDifference({"gain", "-n"}, [](ProjektInfo* q) {
    TheSettings.NormFaktor = 100;
    NormalizeRange(q, GetRangePeak(q, 0, 44100));
  });
  TheSettings.NormFaktor = 100;
  for (auto _ : state) {
    // Alternately 99 % and back, so the data neither grows nor shrinks.
    TheSettings.NormFaktor = TheSettings.NormFaktor == 99.0f ? 100.0f : 99.0f;
    const int32_t peak = GetRangePeak(p, 0, kFrames);
    if (NormalizeRange(p, peak) != 1) return state.SkipWithError("normalize failed");
  }
  bench::ReportRealtime(state, kSeconds);
  state.counters["sox_lsb"] = check;
  state.counters["values"] = GetTrack(p, 0)->si_Length;
}

void BM_Fade(benchmark::State& state) {
  ProjektInfo* p = Project();
  if (!p) return state.SkipWithError("no project");
  SampleInfo* s = GetTrack(p, 0);
  const double check = SoxDifference({"fade", "t", "44100s"}, [](ProjektInfo* q) {
    StartLongAction();
    effects::FadeChannel(GetTrack(q, 0), 0, 2 * 44100, MakeFadeRamp(0, 100, 0), 0, 1);
    EndLongAction();
  });
  // A constant 100 % (data unchanged) costs what any ramp costs.
  if (!bench::TimeLongAction(state, "fade failed", [&] {
        return effects::FadeChannel(s, 0, s->si_Length, MakeFadeRamp(100, 100, 0), 0, 1);
      }))
    return;
  bench::ReportRealtime(state, kSeconds);
  state.counters["sox_lsb"] = check;
}

void BM_SwitchChannels(benchmark::State& state) {
  ProjektInfo* p = Project();
  if (!p) return state.SkipWithError("no project");
  const double check = SoxDifference({"remix", "2", "1"}, [](ProjektInfo* q) { SwitchChannels(q, 0, 44100); });
  for (auto _ : state)
    if (SwitchChannels(p, 0, kFrames) != 1) return state.SkipWithError("switch failed");
  bench::ReportRealtime(state, kSeconds);
  state.counters["sox_lsb"] = check;
}

void Sox(benchmark::State& state, const std::vector<std::string>& effect) {
  if (bench::SoxOnRamp(state, "tess-normalize-fade", kSeconds, effect)) bench::ReportRealtime(state, kSeconds);
}

void BM_SoxGainN(benchmark::State& state) { Sox(state, {"gain", "-n"}); }
void BM_SoxFade(benchmark::State& state) { Sox(state, {"fade", "t", "600"}); }
void BM_SoxRemix21(benchmark::State& state) { Sox(state, {"remix", "2", "1"}); }

}  // namespace

BENCHMARK(BM_Normalize)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SoxGainN)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Fade)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SoxFade)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SwitchChannels)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SoxRemix21)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
