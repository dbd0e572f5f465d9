// Import and export of a 10-minute stereo 16-bit wave file, timed beside sox
// copying the same file (goal: both faster than the sox copy). Needs sox to
// make the file; the figures are wall time per whole file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "model/projfile/openprojekt.h"
#include "model/soundfile/openfile.h"
#include "model/project/projekt.h"
#include "model/base/samplebase.h"
#include "model/project/corestate.h"
#include "model/base/settings.h"
#include "model/soundfile/wavchunks.h"
#include "model/state/state.h"

namespace {

namespace fs = std::filesystem;

// The test file, made once per run.
const std::string& Folder() {
  // The initialiser runs once; the trailing slash lets callers append a file name directly.
  static const std::string folder = [] {
    fs::path dir = fs::temp_directory_path() / "tess-soundfiles-bench";
    fs::create_directories(dir);
    return dir.string() + "/";
  }();
  return folder;
}

// The outcome is kept for the whole process, so a failed attempt is not repeated by the next
// benchmark.
bool MakeInput() {
  static const bool made = [] {
    const std::string in = Folder() + "in.wav";
    // Ten minutes come to 600 * 44100 * 4 = 105,840,000 bytes of samples, so a complete file from
    // an earlier run passes this test and is reused, while a much shorter leftover is made again.
    if (fs::exists(in) && fs::file_size(in) > 100'000'000) return true;
    return std::system(("sox -n -r 44100 -c 2 -b 16 '" + in +
                        "' synth 600 sine 440 sine 660 >/dev/null 2>&1").c_str()) == 0;
  }();
  return made;
}

// The directory is assigned after the reset, so the reset cannot replace it.
void StartCore() {
  ResetModelState();
  InitSampleBase();
  TheSettings.RamDirectory = Folder();
}

void BM_ImportWave(benchmark::State& state) {
  if (!MakeInput()) return state.SkipWithError("sox is needed to make the input file");
  StartCore();
  for (auto _ : state) {
    ProjektInfo* p = ImportSample(Folder() + "in.wav", Folder(), 1, 1);
    if (!p) return state.SkipWithError("import failed");
    // Deleting is left out of the time, and doing it every pass keeps imported projects from
    // piling up.
    state.PauseTiming();
    DeleteProjekt(p);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(Folder() + "in.wav")));
}

void BM_ExportWave(benchmark::State& state) {
  if (!MakeInput()) return state.SkipWithError("sox is needed to make the input file");
  StartCore();
  // One import outside the loop serves every pass, so the figure holds the writing alone; each
  // pass writes to the same out.wav.
  ProjektInfo* p = ImportSample(Folder() + "in.wav", Folder(), 1, 1);
  if (!p) return state.SkipWithError("import failed");
  for (auto _ : state) {
    if (!WriteWaveFile(Folder() + "out.wav", p)) return state.SkipWithError("export failed");
  }
  // The size is taken after the loop, when out.wav has been written.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(Folder() + "out.wav")));
  DeleteProjekt(p);
}

// Each pass starts a shell that starts sox, so process start-up is part of the figure.
void BM_SoxCopy(benchmark::State& state) {
  if (!MakeInput()) return state.SkipWithError("sox is needed to make the input file");
  const std::string command =
      "sox '" + Folder() + "in.wav' '" + Folder() + "sox-out.wav' >/dev/null 2>&1";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) return state.SkipWithError("sox failed");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(Folder() + "in.wav")));
}

}  // namespace

// UseRealTime makes wall time decide when the two seconds are reached; by processor time the sox
// child's work would not count.
BENCHMARK(BM_ImportWave)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ExportWave)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SoxCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
