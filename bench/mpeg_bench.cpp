// MPEG export and import of 10 minutes of stereo at 44100 Hz, each beside the
// command-line coder that does the same work: the export (Layer II, the
// channels of the first track at the rate the coder gives them) beside
// `twolame` set to the same channels and rate, the import (decoding into a
// 16-bit wave) beside `mpg123 -w`, in turns in one run with the ratio of the
// medians. Needs sox to make the input and the two commands for their
// figures; the figures are wall time per whole file.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/corestate.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/soundfile/mpegfile.h"
#include "model/projfile/openprojekt.h"
#include "model/soundfile/openfile.h"
#include "model/state/state.h"
#include "platform/ui/services.h"
#include "bench/bench_support.h"
#include "bench/paired.h"

namespace {

namespace fs = std::filesystem;

const std::string& Folder() {
  static const std::string folder = [] {
    fs::path dir = fs::temp_directory_path() / "tess-mpeg-bench";
    fs::create_directories(dir);
    return dir.string() + "/";
  }();
  return folder;
}

bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

bool MakeInput() {
  static const bool made = [] {
    const std::string in = Folder() + "in.wav";
    if (fs::exists(in) && fs::file_size(in) > 100'000'000) return true;
    return Run("sox -n -r 44100 -c 2 -b 16 '" + in + "' synth 600 sine 440 sine 660");
  }();
  return made;
}

// The import's file dialog answered with one name, every question with its
// first button (replace the wave of the last round).
class BenchUi final : public UiServices {
 public:
  UiAnswer ShowQuestion(const QuestionRequest&) override { return UiAnswer::Button1; }
  std::optional<FileDialogResult> ChooseFile(const FileDialogRequest&) override {
    return FileDialogResult{Folder() + "imported.HDP"};
  }
};

BenchUi theBenchUi;

void StartCore() {
  SetUiServices(&theBenchUi);
  ResetModelState();
  InitSampleBase();
  TheSettings.RamDirectory = Folder();
  TheSettings.HDDirectory = Folder();
}

int64_t InputBytes() { return static_cast<int64_t>(fs::file_size(Folder() + "in.wav")); }

ProjektInfo* OpenInput() {
  ProjektInfo* p = nullptr;
  // The wave into a RAM project (the question's second button), so that the
  // export reads memory as the command reads its file.
  struct RamUi final : UiServices {
    UiAnswer ShowQuestion(const QuestionRequest&) override { return UiAnswer::Button2; }
  } ram;
  SetUiServices(&ram);
  p = ImportSample(Folder() + "in.wav", Folder(), 1, 1);
  SetUiServices(&theBenchUi);
  return p;
}

void BM_ExportMpeg(benchmark::State& state) {
  if (!MakeInput()) return state.SkipWithError("sox is needed to make the input file");
  StartCore();
  ProjektInfo* p = OpenInput();
  if (!p) return state.SkipWithError("the input did not open");
  for (auto _ : state)
    if (WriteMpegFile(p, Folder() + "out.mpg") != 1) return state.SkipWithError("export failed");
  state.SetBytesProcessed(state.iterations() * InputBytes());
  state.counters["channels"] = GetTrack(p, 0)->si_Channels == 2 ? 2 : 1;
  DeleteProjekt(p);
}

// What our export makes of the input: the channels of the project's first
// track (the one it codes) and the bit rate, from the size of its stream.
struct ExportFormat {
  int channels = 0;
  int kbps = 0;
};
const ExportFormat& OurFormat() {
  static const ExportFormat format = [] {
    ExportFormat f;
    if (!MakeInput()) return f;
    StartCore();
    ProjektInfo* p = OpenInput();
    if (!p) return f;
    f.channels = GetTrack(p, 0)->si_Channels == 2 ? 2 : 1;
    if (WriteMpegFile(p, Folder() + "format.mpg") == 1) {
      const double kbps = static_cast<double>(fs::file_size(Folder() + "format.mpg")) * 8 / 600 / 1000;
      // The Layer II rate nearest to what the stream holds.
      int best = 0;
      for (int r : {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384})
        if (best == 0 || std::abs(r - kbps) < std::abs(best - kbps)) best = r;
      f.kbps = best;
    }
    DeleteProjekt(p);
    return f;
  }();
  return format;
}

// twolame coding what our export codes: the same channels (a mono export
// codes the first channel, so twolame gets that channel alone) at the same
// bit rate.
void BM_TwolameCommand(benchmark::State& state) {
  const ExportFormat& f = OurFormat();
  if (f.kbps == 0) return state.SkipWithError("sox is needed to make the input file");
  std::string input = Folder() + "in.wav";
  if (f.channels == 1) {
    const std::string left = Folder() + "left.wav";
    if (!fs::exists(left) && !Run("sox '" + input + "' '" + left + "' remix 1"))
      return state.SkipWithError("sox failed");
    input = left;
  }
  const std::string command = "twolame -b " + std::to_string(f.kbps) + (f.channels == 2 ? " -m s '" : " -m m '") +
                              input + "' '" + Folder() + "twolame.mp2'";
  for (auto _ : state)
    if (!Run(command)) return state.SkipWithError("twolame failed");
  state.SetBytesProcessed(state.iterations() * InputBytes());
  state.counters["channels"] = f.channels;
  state.counters["kbps"] = f.kbps;
}

bool MakeCoded() {
  static const bool made = MakeInput() && Run("twolame -b 192 -m s '" + Folder() + "in.wav' '" +
                                              Folder() + "coded.mpg'");
  return made;
}

// The import as a user meets it, in the running program: the stream
// decoded into a 16-bit wave, which is synced and renamed into place, then
// opened as a project (its overview computed from the wave). Beside it
// `mpg123 -w` as a fresh process, which writes the same wave without a sync,
// and the same followed by a sync of the wave and its folder (the
// durability our import gives). Cold, the input is dropped from the
// system's cache before each run of either, as a file a user picks.
void BM_ImportMpegBesideMpg123(benchmark::State& state) {
  if (!MakeCoded()) return state.SkipWithError("sox and twolame are needed to make the input");
  const std::string mpg123 = bench::FindProgram("mpg123");
  if (mpg123.empty()) return state.SkipWithError("mpg123 is needed");
  StartCore();
  const std::string in = Folder() + "coded.mpg", theirs = Folder() + "mpg123.wav";
  // The outputs of earlier runs are flushed too: no run pays for the
  // writeback of another's.
  // With the argument 0 the input stays in the cache (warm: a file just
  // made or opened again).
  const bool evictInput = state.range(0) != 0;
  auto cold = [&] {
    for (const std::string& f : {theirs, Folder() + "imported.WAV"}) bench::Evict(f);
    if (evictInput) bench::Evict(in);
  };
  auto runMpg123 = [&] { return bench::RunQuiet(mpg123, {"mpg123", "-q", "-w", theirs, in}) == 0; };
  auto syncPath = [](const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
  };
  for (auto _ : state) {
    const bool ok = bench::RunPaired(
        state,
        {{"ours", cold,
          [&] {
            ProjektInfo* p = ImportMpegFile(in);
            if (p) DeleteProjekt(p);
            return p != nullptr;
          }},
         {"mpg123", cold, runMpg123},
         {"mpg123_sync", cold,
          [&] { return runMpg123() && syncPath(theirs) && syncPath(Folder()); }}},
        7);
    if (!ok) return;
  }
  state.SetBytesProcessed(state.iterations() * InputBytes());
}

}  // namespace

BENCHMARK(BM_ExportMpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_TwolameCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ImportMpegBesideMpg123)
    ->ArgName("cold")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
