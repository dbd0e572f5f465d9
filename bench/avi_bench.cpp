// The copy of an AVI just under 1 GiB (40 s of 640 x 480 raw video with
// 16-bit stereo audio) with a new audio stream from a wave, beside ffmpeg
// doing the same without recoding (`-c copy`), in turns in one run with the
// ratio of the medians. Needs ffmpeg to make the files; the figures are wall
// time per whole copy.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "model/soundfile/aviaudio.h"
#include "model/soundfile/avicopy.h"
#include "platform/msg/progress_state.h"
#include "bench/bench_support.h"
#include "bench/paired.h"

namespace {

namespace fs = std::filesystem;

const std::string& Folder() {
  static const std::string folder = [] {
    fs::path dir = fs::temp_directory_path() / "tess-avi-bench";
    fs::create_directories(dir);
    return dir.string() + "/";
  }();
  return folder;
}

bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

bool MakeInputs() {
  static const bool made = [] {
    const std::string avi = Folder() + "src.avi", wave = Folder() + "mix.wav";
    if (!(fs::exists(avi) && fs::file_size(avi) > 900'000'000) &&
        !Run("ffmpeg -y -f lavfi -i testsrc=size=640x480:rate=25:d=40 -f lavfi -i "
             "sine=f=440:d=40:r=44100 -ac 2 -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le '" + avi + "'"))
      return false;
    return fs::exists(wave) ||
           Run("ffmpeg -y -f lavfi -i sine=f=1000:d=40:r=44100 -ac 2 -c:a pcm_s16le '" + wave + "'");
  }();
  return made;
}

int64_t SourceBytes() { return static_cast<int64_t>(fs::file_size(Folder() + "src.avi")); }

// The copy as a user meets it, in the running program, beside ffmpeg as a
// fresh process, in turns; cold, the AVI and the wave are dropped from the
// system's cache before each run of either, as files a user picks. Neither
// side syncs its output.
void BM_CopyAviWithAudioBesideFfmpeg(benchmark::State& state) {
  if (!MakeInputs()) return state.SkipWithError("ffmpeg is needed to make the inputs");
  const std::string ffmpeg = bench::FindProgram("ffmpeg");
  const std::string src = Folder() + "src.avi", wave = Folder() + "mix.wav";
  // The outputs of earlier runs are flushed too: no run pays for the
  // writeback of another's.
  // With the argument 0 the inputs stay in the cache (warm: a file just
  // made or opened again).
  const bool evictInputs = state.range(0) != 0;
  auto cold = [&] {
    for (const std::string& f : {Folder() + "out.avi", Folder() + "ffmpeg.avi"}) bench::Evict(f);
    if (evictInputs) {
      bench::Evict(src);
      bench::Evict(wave);
    }
  };
  for (auto _ : state) {
    const bool ok = bench::RunPaired(
        state,
        {{"ours", cold,
          [&] {
            CProgressState progress;
            return CopyAviWithAudioJob(src, Folder() + "out.avi", wave, progress) == AVIJOB_DONE;
          }},
         {"ffmpeg", cold,
          [&] {
            return bench::RunQuiet(ffmpeg, {"ffmpeg", "-y", "-i", src, "-i", wave, "-map", "0:v", "-map",
                                            "1:a", "-c", "copy", Folder() + "ffmpeg.avi"}) == 0;
          }}},
        5);
    if (!ok) return;
  }
  state.SetBytesProcessed(state.iterations() * SourceBytes());
}

}  // namespace

BENCHMARK(BM_CopyAviWithAudioBesideFfmpeg)
    ->ArgName("cold")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
