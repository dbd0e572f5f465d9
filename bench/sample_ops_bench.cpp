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

// The input, made once: two detuned ramps (no silence).
std::string Input() {
  const std::string path = Folder() + "in.wav";
  const int64_t frames = 44100 * kSeconds;
  const int64_t bytes = frames * 4;
  std::error_code ec;
  if (fs::exists(path, ec) && static_cast<int64_t>(fs::file_size(path, ec)) == 44 + bytes) return path;
  std::ofstream out(path, std::ios::binary);
  uint8_t header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16};
  PutLE32(header + 4, static_cast<uint32_t>(36 + bytes));
  PutLE16(header + 20, 1);
  PutLE16(header + 22, 2);
  PutLE32(header + 24, 44100);
  PutLE32(header + 28, 44100 * 4);
  PutLE16(header + 32, 4);
  PutLE16(header + 34, 16);
  std::memcpy(header + 36, "data", 4);
  PutLE32(header + 40, static_cast<uint32_t>(bytes));
  out.write(reinterpret_cast<const char*>(header), 44);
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

int64_t InputBytes() { return 44 + 44100 * kSeconds * 4; }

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
