// The media device's pictures of a 640 x 480 video (10 s at 25 fps, MPEG-4
// part 2) taken frame by frame as the media clock runs (a simulated clock
// advanced a frame at a time), beside ffmpeg decoding the same file to
// nothing (`ffmpeg -i f.avi -f null -`). The counter "realtime" is the video's
// length over the wall time; the link keeps up with 4 and more.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/media/media.h"
#include "platform/msg/msg.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSeconds = 10;

const std::string& Avi() {
  static const std::string avi = [] {
    fs::path dir = fs::temp_directory_path() / "tess-video-bench";
    fs::create_directories(dir);
    return (dir / "vga.avi").string();
  }();
  return avi;
}

bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

bool MakeInput() {
  static const bool made =
      fs::exists(Avi()) || Run("ffmpeg -y -f lavfi -i testsrc=size=640x480:rate=25:d=" + std::to_string(kSeconds) +
                               " -c:v mpeg4 -q:v 3 -g 50 '" + Avi() + "'");
  return made;
}

void BM_MediaPictures(benchmark::State& state) {
  if (!MakeInput()) return state.SkipWithError("ffmpeg is needed to make the input");
  setenv("TESSAROVEN_MEDIA", "ffmpeg", 1);
  UseSimulatedClock(true);
  uint64_t sum = 0;
  for (auto _ : state) {
    std::string why;
    const uint32_t d = MediaOpen(Avi(), &why);
    if (!d) return state.SkipWithError(why.c_str());
    MediaSend(d, MediaCommand::Seek, 1, &why);
    MediaSend(d, MediaCommand::Play, 0, &why);
    for (int frame = 0; frame < kSeconds * 25; ++frame) {
      int w = 0, h = 0;
      const uint32_t* pixels = MediaPicture(d, &w, &h);
      if (!pixels || w != 640) return state.SkipWithError("no picture");
      sum += pixels[frame % (w * h)];
      AdvanceSimulatedClockMs(40);
    }
    MediaSend(d, MediaCommand::Close, 0, &why);
  }
  benchmark::DoNotOptimize(sum);
  ShutdownMedia();
  UseSimulatedClock(false);
  state.counters["realtime"] =
      benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FfmpegDecodeToNull(benchmark::State& state) {
  if (!MakeInput()) return state.SkipWithError("ffmpeg is needed to make the input");
  const std::string command = "ffmpeg -v error -i '" + Avi() + "' -f null -";
  for (auto _ : state)
    if (!Run(command)) return state.SkipWithError("ffmpeg failed");
  state.counters["realtime"] =
      benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_MediaPictures)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FfmpegDecodeToNull)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
