// Declip of a ten-minute 44.1 kHz 16-bit stereo wave file opened in place as
// an HD project, with the level adjusted first (three passes over the file),
// beside `sox -D in out vol 0.999` on the same file (no peer declips; the
// volume change is the nearest one-pass edit). The wave is a tone whose
// swelling amplitude clips about one cycle in four. Every pass starts cold:
// the file is copied afresh and dropped from the system's cache; our side
// ends with every page written back. No undo copy (sox keeps none). The page
// cache keeps its default limit, so the project is never whole in memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_projekts.h"
#include "bench/bench_support.h"
#include "bench/ramp_wave.h"
#include "model/base/byteorder.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/corestate.h"
#include "model/project/projekt.h"
#include "model/projfile/openprojekt.h"
#include "model/soundfile/openfile.h"
#include "model/state/state.h"
#include "model/store/pagecache.h"
#include "spectral/declip.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kSeconds = 600;
constexpr int64_t kFrames = 44100 * kSeconds;
constexpr int64_t kBytes = 44 + kFrames * 4;

std::string Folder() {
  static const std::string folder = bench::MadeFolder("tess-declip");
  return folder;
}

// The clipped tone, written once.
std::string Input() {
  const std::string path = Folder() + "in.wav";
  std::error_code ec;
  if (fs::exists(path, ec) && static_cast<int64_t>(fs::file_size(path, ec)) == kBytes) return path;
  std::ofstream out(path, std::ios::binary);
  bench::WriteStereo16WaveHeader(out, kFrames);
  std::vector<int16_t> chunk(2 * 65536);
  for (int64_t f = 0; f < kFrames;) {
    const int64_t n = std::min<int64_t>(65536, kFrames - f);
    for (int64_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(f + i) / 44100.0;
      const double swell = 0.85 + 0.25 * std::sin(2 * M_PI * 0.5 * t);
      for (int c = 0; c < 2; ++c) {
        const double v = 32767.0 * swell * std::sin(2 * M_PI * (c ? 331.0 : 220.0) * t);
        chunk[2 * i + c] = static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
      }
    }
    out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(n * 4));
    f += n;
  }
  return path;
}

void ClearOutputs() { bench::ClearFolder(Folder(), {"in.wav"}); }

void BM_DeclipHd(benchmark::State& state) {
  const std::string in = Input();
  const std::string work = Folder() + "work.wav";
  int32_t repairs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ResetModelState();
    InitSampleBase();
    TheSettings.UndoFlags = 0;
    ProjektInfo* p = bench::OpenColdCopy(in, work);
    if (!p) return state.SkipWithError("open failed");
    spectral::TheDeclipState.settings = {};
    state.ResumeTiming();
    if (spectral::Declip(p, 0, p->pi_Size) != 1) return state.SkipWithError("declip failed");
    WriteAllPagesForPI(p);
    state.PauseTiming();
    repairs = spectral::TheDeclipState.repairs;
    DeleteProjekt(p);
    FreeSampleBase();
    ClearOutputs();
    state.ResumeTiming();
  }
  state.counters["repairs"] = repairs;
  state.counters["x_realtime"] = bench::TimesRealtime(state, kSeconds);
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_SoxVol0999(benchmark::State& state) {
  const std::string program = bench::PeerOrSkip(state, "sox");
  if (program.empty()) return;
  const std::string in = Input();
  if (!bench::RunPeerCold(state, program, {"sox", "-D", in, Folder() + "sox-out.wav", "vol", "0.999"}, in, "sox",
                          ClearOutputs))
    return;
  state.counters["x_realtime"] = bench::TimesRealtime(state, kSeconds);
  state.SetBytesProcessed(state.iterations() * kBytes);
}

}  // namespace

BENCHMARK(BM_DeclipHd)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SoxVol0999)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
