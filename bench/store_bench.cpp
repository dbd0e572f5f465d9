// The sample store on its hot paths, each beside the plain operation it must
// keep up with: sequential 16-bit reads through a sample pointer's run access
// on a RAM track against memcpy, on an HD track (file in the OS page cache)
// against read() in 32768-byte chunks, and the overview of a one-hour stereo
// wave file (the file is left in TESS_BENCH_DIR, default /tmp, for
// `sox <file> -n stat` to be timed beside it).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "model/overview.h"
#include "model/pagecache.h"
#include "model/sample.h"
#include "model/samplebase.h"
#include "model/settings.h"
#include "model/vpointer.h"

namespace {

constexpr int32_t kSamples = 32 * 1024 * 1024;  // 64 MB of 16-bit samples
constexpr int32_t kChunk = kBlockSize / 2;

std::string BenchDir() {
  const char* d = std::getenv("TESS_BENCH_DIR");
  return d ? d : "/tmp";
}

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

// Both overview levels of one hour of 44.1 kHz stereo, 16-bit, from the wave
// file on disk (level 1 in its own file, level 2 in RAM).
void BM_OverviewOneHourStereo(benchmark::State& state) {
  constexpr int32_t kFrames = 44100 * 3600;
  Track t(MEM_HD, kFrames, MEM_STEREO | MEM_WAVE, "tess_bench_hour.wav");
  t.s->si_Rate = 44100;
  UpdateWaveHeader(t.s);
  CreateTrackOverview(t.s, BenchDir() + "/tess_bench_hour.H0", 0);
  for (auto _ : state) {
    FreeAllPagesForSI(t.s);
    CalcGraphicData(t.s, 0, t.s->si_Length, 0);
    RefreshTrackOverview(t.s, 0);
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kFrames} * 4);
  state.SetLabel(t.path);
}
BENCHMARK(BM_OverviewOneHourStereo)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
