// The copy of an AVI just under 1 GiB (40 s of 640 x 480 raw video with
// 16-bit stereo audio) with a new audio stream from a wave, beside ffmpeg
// doing the same without recoding (`-c copy`). Needs ffmpeg to make the
// files; the figures are wall time per whole copy.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "model/soundfile/aviaudio.h"
#include "model/soundfile/avicopy.h"
#include "platform/msg/progress_state.h"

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

void BM_CopyAviWithAudio(benchmark::State& state) {
  if (!MakeInputs()) return state.SkipWithError("ffmpeg is needed to make the inputs");
  for (auto _ : state) {
    CProgressState progress;
    if (CopyAviWithAudioJob(Folder() + "src.avi", Folder() + "out.avi", Folder() + "mix.wav",
                            progress) != AVIJOB_DONE)
      return state.SkipWithError("copy failed");
  }
  state.SetBytesProcessed(state.iterations() * SourceBytes());
}

void BM_FfmpegStreamCopy(benchmark::State& state) {
  if (!MakeInputs()) return state.SkipWithError("ffmpeg is needed to make the inputs");
  const std::string command = "ffmpeg -y -i '" + Folder() + "src.avi' -i '" + Folder() +
                              "mix.wav' -map 0:v -map 1:a -c copy '" + Folder() + "ffmpeg.avi'";
  for (auto _ : state)
    if (!Run(command)) return state.SkipWithError("ffmpeg failed");
  state.SetBytesProcessed(state.iterations() * SourceBytes());
}

}  // namespace

BENCHMARK(BM_CopyAviWithAudio)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FfmpegStreamCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
