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
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

namespace fs = std::filesystem;

constexpr int64_t kSeconds = 3600;

std::string Folder() {
  static const std::string folder = [] {
    fs::path dir = fs::path(bench::Dir()) / "tess-sample-ops";
    fs::create_directories(dir);
    return dir.string() + "/";
  }();
  return folder;
}

// The input, made once.
std::string Input() { return bench::RampWave(Folder() + "in.wav", kSeconds); }

int64_t InputBytes() { return bench::RampWaveBytes(kSeconds); }

void ClearOutputs() {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(Folder(), ec))
    if (e.path().filename() != "in.wav") fs::remove_all(e.path(), ec);
}

void Ours(benchmark::State& state, int (*edit)(ProjektInfo*)) {
  const std::string in = Input();
  const std::string work = Folder() + "work.wav";
  for (auto _ : state) {
    state.PauseTiming();
    ResetModelState();
    InitSampleBase();
    TheSampleBase->sb_PageLimit = 2048;
    TheSettings.MaxBlockNumber = 2048;
    TheSettings.UndoFlags = 0;
    fs::copy_file(in, work, fs::copy_options::overwrite_existing);
    ProjektInfo* p = OpenPhysProjektFile(work, 0, OPEN_SAMPLEFILE, 1);
    if (!p) return state.SkipWithError("open failed");
    WriteAllPagesForPI(p);
    for (const auto& e : fs::directory_iterator(Folder())) bench::Evict(e.path().string());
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

void Sox(benchmark::State& state, std::vector<std::string> effect) {
  const std::string program = bench::FindProgram("sox");
  if (program.empty()) return state.SkipWithError("sox is not installed");
  const std::string in = Input();
  std::vector<std::string> args = {"sox", "-D", in, Folder() + "sox-out.wav"};
  args.insert(args.end(), effect.begin(), effect.end());
  for (auto _ : state) {
    state.PauseTiming();
    bench::Evict(in);
    state.ResumeTiming();
    if (bench::RunQuiet(program, args) != 0) return state.SkipWithError("sox failed");
    state.PauseTiming();
    ClearOutputs();
    state.ResumeTiming();
  }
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
