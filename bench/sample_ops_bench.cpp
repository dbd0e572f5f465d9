// Revert and Amplitude * 2 of a one-hour 44.1 kHz 16-bit stereo wave file
// opened in place as an HD project, beside `sox -D in out reverse` and
// `sox -D in out vol 2` on the same file. Every pass starts cold: the file
// is copied afresh and dropped from the system's cache, so each side reads
// it from disk; our side ends with every page written back to the file
// (sox writes its output file). No undo copy is made (sox keeps none).
// Wall time throughout: sox runs as a child process.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_projekts.h"
#include "bench/bench_support.h"
#include "bench/ramp_wave.h"
#include "edit/sample_commands.h"
#include "model/base/byteorder.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/corestate.h"
#include "model/project/projekt.h"
#include "model/projfile/openprojekt.h"
#include "model/state/state.h"
#include "model/store/pagecache.h"

namespace {

constexpr int64_t kSeconds = 3600;

std::string Folder() {
  static const std::string folder = bench::MadeFolder("tess-sample-ops");
  return folder;
}

// The input, made once.
std::string Input() { return bench::RampWave(Folder() + "in.wav", kSeconds); }

int64_t InputBytes() { return bench::RampWaveBytes(kSeconds); }

void ClearOutputs() { bench::ClearFolder(Folder(), {"in.wav"}); }

void Ours(benchmark::State& state, int (*edit)(ProjektInfo*)) {
  const std::string in = Input();
  const std::string work = Folder() + "work.wav";
  for (auto _ : state) {
    state.PauseTiming();
    ResetModelState();
    bench::StartSampleBase(2048);
    TheSettings.UndoFlags = 0;
    ProjektInfo* p = bench::OpenColdCopy(in, work);
    if (!p) return state.SkipWithError("open failed");
    p->pi_RangeInfo.ri_Left = 0;
    p->pi_RangeInfo.ri_Right = p->pi_Size;
    state.ResumeTiming();
    if (edit(p) != 1) return state.SkipWithError("edit failed");
    WriteAllPagesForPI(p);
    state.PauseTiming();
    DeleteProjekt(p);
    FreeSampleBase();
    ClearOutputs();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * InputBytes());
}

void Sox(benchmark::State& state, const std::vector<std::string>& effect) {
  const std::string program = bench::PeerOrSkip(state, "sox");
  if (program.empty()) return;
  const std::string in = Input();
  std::vector<std::string> args = {"sox", "-D", in, Folder() + "sox-out.wav"};
  args.insert(args.end(), effect.begin(), effect.end());
  if (bench::RunPeerCold(state, program, args, in, "sox", ClearOutputs))
    state.SetBytesProcessed(state.iterations() * InputBytes());
}

void BM_RevertHd(benchmark::State& state) { Ours(state, ReverseRange); }
void BM_SoxReverse(benchmark::State& state) { Sox(state, {"reverse"}); }
void BM_AmplitudeTimesTwoHd(benchmark::State& state) {
  Ours(state, [](ProjektInfo* p) { return ScaleAmplitudeByTwo(p, 1); });
}
void BM_SoxVol2(benchmark::State& state) { Sox(state, {"vol", "2"}); }

}  // namespace

BENCHMARK(BM_RevertHd)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_SoxReverse)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_AmplitudeTimesTwoHd)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_SoxVol2)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
