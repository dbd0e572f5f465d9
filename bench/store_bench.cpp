// The sample store on its hot paths, each beside the plain operation it must
// keep up with: sequential 16-bit reads through a sample pointer's run access
// on a RAM track against memcpy, on an HD track (file in the OS page cache)
// against read() in 32768-byte chunks, and the overview of a one-hour stereo
// wave file against `sox <file> -n stat` on the same file (kept in
// TESS_BENCH_DIR, else the temporary folder).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "model/store/overview.h"
#include "model/project/projekt.h"
#include "model/store/pagecache.h"
#include "model/store/sample.h"
#include "model/base/samplebase.h"
#include "model/project/corestate.h"
#include "model/base/settings.h"
#include "model/store/vpointer.h"
#include "bench/bench_support.h"

namespace {

constexpr int32_t kSamples = 32 * 1024 * 1024;  // 64 MB of 16-bit samples
constexpr int32_t kChunk = kBlockSize / 2;

std::string BenchDir() { return bench::Dir(); }

// A track filled with a ramp, for the duration of one benchmark.
struct Track {
  SampleInfo* s = nullptr;
  std::string path;
  Track(uint32_t storage, int32_t frames, uint32_t layout, const std::string& name) {
    InitSampleBase();
    TheSampleBase->sb_PageLimit = TheSettings.MaxBlockNumber;
    path = name.empty() ? "" : BenchDir() + "/" + name;
    s = CreateSampleOf(frames, 16, storage | layout, path, 1);
    VPointer* w = CreateShortPointer(s, 0, VP_WRITE, "BENCH", 1, 0);
    for (int32_t left = s->si_Length; left > 0;) {
      const int32_t n = std::min(left, PointerRun(w));
      int16_t* p = PointerData<int16_t>(w);
      for (int32_t i = 0; i < n; ++i) p[i] = static_cast<int16_t>((left - i) * 7);
      PointerAdvance(w, n);
      left -= n;
    }
    FreeShortPointer(w, "BENCH", 1);
    WriteAllPagesForSI(s);
  }
  ~Track() {
    DeleteOneSample(nullptr, s);
    FreeSampleBase();
  }
};

int64_t Checksum(const int16_t* p, int32_t n) {
  int64_t sum = 0;
  for (int32_t i = 0; i < n; ++i) sum += p[i];
  return sum;
}

void BM_RamPointerCopy(benchmark::State& state) {
  Track t(MEM_RAM, kSamples, MEM_MONO, "");
  std::vector<int16_t> dst(kChunk);
  for (auto _ : state) {
    VPointer* vp = CreateShortPointer(t.s, 0, VP_READ, "BENCH", 1, 0);
    for (int32_t left = kSamples; left > 0; left -= kChunk) ReadSamples(vp, dst.data(), kChunk);
    FreeShortPointer(vp, "BENCH", 1);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kSamples} * 2);
}
BENCHMARK(BM_RamPointerCopy)->Unit(benchmark::kMillisecond);

void BM_RamMemcpy(benchmark::State& state) {
  std::vector<int16_t> src(kSamples, 3);
  std::vector<int16_t> dst(kChunk);
  for (auto _ : state) {
    for (int32_t at = 0; at < kSamples; at += kChunk)
      std::memcpy(dst.data(), src.data() + at, kBlockSize);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kSamples} * 2);
}
BENCHMARK(BM_RamMemcpy)->Unit(benchmark::kMillisecond);

// The HD track's samples consumed in place, run by run, as effects and
// renderers read them.
void BM_HdPointerRuns(benchmark::State& state) {
  Track t(MEM_HD, kSamples, MEM_MONO, "tess_bench_store.S0");
  int64_t sum = 0;
  for (auto _ : state) {
    // Nothing of the track stays in the cache between passes.
    FreeAllPagesForSI(t.s);
    VPointer* vp = CreateShortPointer(t.s, 0, VP_READ, "BENCH", 1, 0);
    for (int32_t left = kSamples; left > 0;) {
      const int32_t n = std::min(left, PointerRun(vp));
      sum += Checksum(PointerData<int16_t>(vp), n);
      PointerAdvance(vp, n);
      left -= n;
    }
    FreeShortPointer(vp, "BENCH", 1);
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(state.iterations() * int64_t{kSamples} * 2);
}
BENCHMARK(BM_HdPointerRuns)->Unit(benchmark::kMillisecond);

// The same file read with read() in 32768-byte chunks and consumed alike.
void BM_HdPlainRead(benchmark::State& state) {
  Track t(MEM_HD, kSamples, MEM_MONO, "tess_bench_store.S0");
  std::vector<int16_t> buf(kChunk);
  int64_t sum = 0;
  for (auto _ : state) {
    const int fd = ::open(t.path.c_str(), O_RDONLY);
    ssize_t n;
    while ((n = ::read(fd, buf.data(), kBlockSize)) > 0)
      sum += Checksum(buf.data(), static_cast<int32_t>(n / 2));
    ::close(fd);
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(state.iterations() * int64_t{kSamples} * 2);
}
BENCHMARK(BM_HdPlainRead)->Unit(benchmark::kMillisecond);

// The HD track copied out through ReadSamples (page-in plus a copy).
void BM_HdPointerCopy(benchmark::State& state) {
  Track t(MEM_HD, kSamples, MEM_MONO, "tess_bench_store.S0");
  std::vector<int16_t> dst(kChunk);
  for (auto _ : state) {
    FreeAllPagesForSI(t.s);
    VPointer* vp = CreateShortPointer(t.s, 0, VP_READ, "BENCH", 1, 0);
    for (int32_t left = kSamples; left > 0; left -= kChunk) ReadSamples(vp, dst.data(), kChunk);
    FreeShortPointer(vp, "BENCH", 1);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kSamples} * 2);
}
BENCHMARK(BM_HdPointerCopy)->Unit(benchmark::kMillisecond);

constexpr int32_t kHourFrames = 44100 * 3600;
constexpr char kHourName[] = "tess_bench_hour.wav";

// The one-hour stereo ramp as a 44.1 kHz wave file, with its header final.
void FinishHourFile(Track& t) {
  t.s->si_Rate = 44100;
  UpdateWaveHeader(t.s);
}

// Both overview levels of one hour of 44.1 kHz stereo, 16-bit, from the wave
// file on disk (level 1 in its own file, level 2 in RAM).
void BM_OverviewOneHourStereo(benchmark::State& state) {
  Track t(MEM_HD, kHourFrames, MEM_STEREO | MEM_WAVE, kHourName);
  FinishHourFile(t);
  CreateTrackOverview(t.s, BenchDir() + "/tess_bench_hour.H0", 0);
  for (auto _ : state) {
    FreeAllPagesForSI(t.s);
    CalcGraphicData(t.s, 0, t.s->si_Length, 0);
    RefreshTrackOverview(t.s, 0);
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kHourFrames} * 4);
  state.SetLabel(t.path);
}
BENCHMARK(BM_OverviewOneHourStereo)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

using bench::FindProgram;
using bench::RunQuiet;

// The peer of the overview: sox's statistics pass over the same wave file,
// started as a child process and waited for. Both are timed by the wall
// clock, since the child's work is not the benchmark's CPU time.
void BM_OverviewOneHourStereoSoxStat(benchmark::State& state) {
  const std::string sox = FindProgram("sox");
  if (sox.empty()) {
    state.SkipWithError("sox is not installed: no peer figure for the overview");
    return;
  }
  const std::string path = BenchDir() + "/" + kHourName;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size != 44 + uintmax_t{kHourFrames} * 4) {
    Track t(MEM_HD, kHourFrames, MEM_STEREO | MEM_WAVE, kHourName);
    FinishHourFile(t);
  }
  for (auto _ : state) {
    if (RunQuiet(sox, {"sox", path, "-n", "stat"}) != 0) {
      state.SkipWithError("sox stat failed on the hour file");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kHourFrames} * 4);
  state.SetLabel("sox " + path + " -n stat");
}
BENCHMARK(BM_OverviewOneHourStereoSoxStat)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
