// The sample store at the sizes users work with, each figure beside the
// program a user would compare it with:
// - a 256 MB HD track written and read back with a cache of 15, 2048 and 8192
//   pages ("MaxBlockNumber"); a larger cache must never be slower, and a span
//   that fits in it is read back without a file read (counter span_reads);
//   beside it the same file traffic through a ring of 15 and 2048 buffers
//   with no cache at all, the floor of the larger cache's cost;
// - 1,000,000 random pointer moves over a one-hour mono RAM track, beside the
//   lookup by walking the block list that it replaced;
// - a 44.1 kHz 16-bit stereo wave file of 10 minutes, 1 hour and 3 hours
//   imported into an HD and a RAM project, exported again, and opened in place
//   with its overview built, beside `cp`, `sox in.wav out.wav` and
//   `dd bs=1M`. Every pass starts cold: a fresh model and the input dropped
//   from the system's cache, so each side reads it from disk.
// Wall time throughout: the peers run as child processes. The HD track's
// passes also give the processor time of their phases (write, write-back,
// read back), which stays readable on a busy machine.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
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
#include "model/soundfile/wavchunks.h"
#include "model/state/state.h"
#include "model/store/pagecache.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "platform/file/file.h"
#include "platform/ui/services.h"

namespace {

namespace fs = std::filesystem;

std::string Folder() {
  static const std::string folder = bench::MadeFolder("tess-store-scale");
  return folder;
}

// Everything in the folder but the inputs goes after each pass.
void ClearOutputs() {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(Folder(), ec))
    if (e.path().extension() != ".wav" || e.path().filename().string().rfind("in-", 0) != 0)
      fs::remove_all(e.path(), ec);
}

void StartCore(int32_t pageLimit) {
  ResetModelState();
  bench::StartSampleBase(pageLimit);
  TheSettings.RamDirectory = Folder();
  TheSettings.HDDirectory = Folder();
}

// --- a 256 MB HD track and the cache size

constexpr int32_t kTrackSamples = 128 * 1024 * 1024;  // 256 MB of 16-bit samples

// The processor time of this thread in milliseconds.
double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Processor time per phase of the passes, summed.
struct PhaseTimes {
  double write = 0, writeBack = 0, read = 0;
};

// One pass: a new track written whole (its blocks marked as not worth
// reading, as an import or a recording marks them), written back, read back.
// Gives the number of file reads while reading back the last blocks written,
// which are still in the cache.
int64_t WriteThenRead(int32_t limit, bool measureSpan, PhaseTimes* phases = nullptr) {
  const double start = CpuMs();
  const std::string path = Folder() + "scale.S0";
  SampleInfo* s = CreateSampleOf(kTrackSamples, 16, MEM_HD | MEM_MONO, path, 1);
  if (!s) return -1;
  InvalidateBlocks(s, 0, s->si_Length);
  VPointer* w = CreateShortPointer(s, 0, VP_WRITE, "BENCH", 1, 0);
  for (int32_t left = s->si_Length; left > 0;) {
    const int32_t n = std::min(left, PointerRun(w));
    int16_t* p = PointerData<int16_t>(w);
    for (int32_t i = 0; i < n; ++i) p[i] = static_cast<int16_t>(left - i);
    PointerAdvance(w, n);
    left -= n;
  }
  FreeShortPointer(w, "BENCH", 1);
  const double written = CpuMs();
  WriteAllPagesForSI(s);
  const double writtenBack = CpuMs();
  int64_t sum = 0;
  VPointer* r = CreateShortPointer(s, 0, VP_READ, "BENCH", 1, 0);
  for (int32_t left = s->si_Length; left > 0;) {
    const int32_t n = std::min(left, PointerRun(r));
    const int16_t* p = PointerData<int16_t>(r);
    for (int32_t i = 0; i < n; ++i) sum += p[i];
    PointerAdvance(r, n);
    left -= n;
  }
  FreeShortPointer(r, "BENCH", 1);
  if (phases) {
    const double readBack = CpuMs();
    phases->write += written - start;
    phases->writeBack += writtenBack - written;
    phases->read += readBack - writtenBack;
  }
  benchmark::DoNotOptimize(sum);
  int64_t spanReads = 0;
  if (measureSpan) {
    const int32_t spanBlocks = std::max(1, limit - 2);
    const int32_t from = s->si_Length - spanBlocks * (kBlockSize / 2);
    FileInstrumentation counting;
    counting.recordReads = true;
    SetFileInstrumentation(&counting);
    r = CreateShortPointer(s, from, VP_READ, "BENCH", 1, 0);
    for (int32_t left = s->si_Length - from; left > 0;) {
      const int32_t n = std::min(left, PointerRun(r));
      PointerAdvance(r, n);
      left -= n;
    }
    FreeShortPointer(r, "BENCH", 1);
    SetFileInstrumentation(nullptr);
    spanReads = static_cast<int64_t>(counting.reads.size());
  }
  DeleteSampleOf(s, false);
  std::error_code ec;
  fs::remove(path, ec);
  return spanReads;
}

// The cache keeps its pages while the program runs (until the last project
// closes): the first pass, which grows it, is not timed.
void BM_HdTrackWriteThenRead(benchmark::State& state) {
  const auto limit = static_cast<int32_t>(state.range(0));
  StartCore(limit);
  int64_t spanReads = WriteThenRead(limit, true);
  PhaseTimes phases;
  for (auto _ : state)
    if (WriteThenRead(limit, false, &phases) < 0) return state.SkipWithError("no track");
  FreeSampleBase();
  state.counters["span_reads"] = static_cast<double>(spanReads);
  const auto passes = static_cast<double>(state.iterations());
  state.counters["write_cpu_ms"] = phases.write / passes;
  state.counters["writeback_cpu_ms"] = phases.writeBack / passes;
  state.counters["read_cpu_ms"] = phases.read / passes;
  state.SetBytesProcessed(state.iterations() * int64_t{kTrackSamples} * 2 * 2);
}
// The cache growing from its two pages again, as after the last project
// closed (the cache trimmed) and a while later the next one opened: memory the
// process gave back meanwhile is the system's again, and its first touch is
// dear (under a hypervisor, a fault of the host per page). The very first
// growth of the process, with memory it never had, is counter first_growth_ms.
void BM_HdTrackWriteThenReadGrowing(benchmark::State& state) {
  const auto limit = static_cast<int32_t>(state.range(0));
  StartCore(limit);
  const auto start = std::chrono::steady_clock::now();
  if (WriteThenRead(limit, false) < 0) return state.SkipWithError("no track");
  const double first = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  for (auto _ : state) {
    state.PauseTiming();
    TrimPageCache();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    state.ResumeTiming();
    if (WriteThenRead(limit, false) < 0) return state.SkipWithError("no track");
  }
  FreeSampleBase();
  state.counters["first_growth_ms"] = first;
  state.SetBytesProcessed(state.iterations() * int64_t{kTrackSamples} * 2 * 2);
}
// The floor of the cache's steady state: the same file traffic as a pass
// above (every block filled, written to the file and read back into memory
// and summed) with no cache at all, through a ring of as many 32 KiB buffers
// (2 MiB runs, huge pages where granted) as the cache has pages. A pass in
// file order through a cache that keeps the pages used last reuses each
// page's memory after all the others, as the ring does, so a ring of 2048
// buffers meets every buffer cold where one of 15 stays in the processor's
// caches: the ratio of the two rings is the least the cache's own ratio can
// be, whatever its bookkeeping costs.
void BM_HdTrackTrafficFloor(benchmark::State& state) {
  const auto ring = static_cast<int32_t>(state.range(0));
  constexpr int32_t kBlocks = kTrackSamples * 2 / kBlockSize;
  constexpr size_t kRun = size_t{2} << 20;
  const size_t bytes = (static_cast<size_t>(ring) * kBlockSize + kRun - 1) / kRun * kRun;
  void* raw = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return state.SkipWithError("no memory");
  ::madvise(raw, bytes, MADV_HUGEPAGE);
  auto* memory = static_cast<uint8_t*>(raw);
  const std::string path = Folder() + "floor.raw";
  auto pass = [&] {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::ftruncate(fd, off_t{kBlocks} * kBlockSize) != 0) return false;
    bool ok = true;
    // Each buffer goes to the file just before it takes the next block.
    auto flush = [&](int32_t k) {
      ok = ok && ::pwrite(fd, memory + size_t(k % ring) * kBlockSize, kBlockSize, off_t{k} * kBlockSize) == kBlockSize;
    };
    int32_t left = kTrackSamples;
    for (int32_t k = 0; k < kBlocks; ++k) {
      if (k >= ring) flush(k - ring);
      auto* p = reinterpret_cast<int16_t*>(memory + size_t(k % ring) * kBlockSize);
      for (int32_t i = 0; i < kBlockSize / 2; ++i) p[i] = static_cast<int16_t>(left - i);
      left -= kBlockSize / 2;
    }
    for (int32_t k = std::max(0, kBlocks - ring); k < kBlocks; ++k) flush(k);
    int64_t sum = 0;
    for (int32_t k = 0; k < kBlocks; ++k) {
      auto* p = reinterpret_cast<const int16_t*>(memory + size_t(k % ring) * kBlockSize);
      ok = ok && ::pread(fd, const_cast<int16_t*>(p), kBlockSize, off_t{k} * kBlockSize) == kBlockSize;
      for (int32_t i = 0; i < kBlockSize / 2; ++i) sum += p[i];
    }
    benchmark::DoNotOptimize(sum);
    ::close(fd);
    std::error_code ec;
    fs::remove(path, ec);
    return ok;
  };
  // The first pass brings the ring's memory in, as the cache's first pass
  // grows the cache.
  bool ok = pass();
  for (auto _ : state) ok = ok && pass();
  ::munmap(raw, bytes);
  if (!ok) return state.SkipWithError("file traffic failed");
  state.SetBytesProcessed(state.iterations() * int64_t{kTrackSamples} * 2 * 2);
}

BENCHMARK(BM_HdTrackWriteThenReadGrowing)->Arg(15)->Arg(2048)->Arg(8192)->Unit(benchmark::kMillisecond)
    ->Iterations(2)->UseRealTime();
BENCHMARK(BM_HdTrackWriteThenRead)->Arg(15)->Arg(2048)->Arg(8192)->Unit(benchmark::kMillisecond)
    ->Iterations(3)->UseRealTime();
BENCHMARK(BM_HdTrackTrafficFloor)->Arg(15)->Arg(2048)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// --- random pointer moves over a one-hour mono RAM track

constexpr int32_t kHourMono = 44100 * 3600;
constexpr int kMoves = 1'000'000;

std::vector<int32_t> RandomAddresses() {
  std::mt19937 rng(7);
  std::vector<int32_t> at(kMoves);
  for (int32_t& a : at) a = static_cast<int32_t>(rng() % kHourMono);
  return at;
}

void BM_MovePointerRandom(benchmark::State& state) {
  StartCore(15);
  SampleInfo* s = CreateSampleOf(kHourMono, 16, MEM_RAM | MEM_MONO, "", 1);
  if (!s) return state.SkipWithError("no track");
  const std::vector<int32_t> at = RandomAddresses();
  VPointer* vp = CreateShortPointer(s, 0, VP_READ, "BENCH", 1, 0);
  for (auto _ : state)
    for (int32_t a : at) benchmark::DoNotOptimize(MovePointer(vp, a));
  FreeShortPointer(vp, "BENCH", 1);
  DeleteSampleOf(s, false);
  FreeSampleBase();
  state.SetItemsProcessed(state.iterations() * kMoves);
}
BENCHMARK(BM_MovePointerRandom)->Unit(benchmark::kMillisecond);

// The peer: the block found by walking the list from the block found last,
// as the lookup did before the index (the rest of a move not counted).
void BM_BlockListWalkRandom(benchmark::State& state) {
  StartCore(15);
  SampleInfo* s = CreateSampleOf(kHourMono, 16, MEM_RAM | MEM_MONO, "", 1);
  if (!s) return state.SkipWithError("no track");
  const std::vector<int32_t> at = RandomAddresses();
  BlockEntry* hint = FirstEntry<BlockEntry>(&s->si_Blocks.list);
  for (auto _ : state)
    for (int32_t a : at) {
      BlockEntry* b = hint;
      if (a >= b->be_FirstSample) {
        while (b && a >= b->be_EndSample) b = NextEntry(b);
      } else {
        while (b && a < b->be_FirstSample) b = PrevEntry(b);
      }
      hint = b;
      benchmark::DoNotOptimize(b);
    }
  DeleteSampleOf(s, false);
  FreeSampleBase();
  state.SetItemsProcessed(state.iterations() * kMoves);
}
BENCHMARK(BM_BlockListWalkRandom)->Unit(benchmark::kMillisecond)->Iterations(2);

// --- a long stereo wave file: import, export, open in place, and the peers

// Answers the questions of an import as the user of the benchmark would: HD
// or RAM, and the HD project's name.
struct ImportAnswers final : UiServices {
  bool hd = true;
  UiAnswer ShowQuestion(const QuestionRequest&) override {
    return hd ? UiAnswer::Button1 : UiAnswer::Button2;
  }
  std::optional<FileDialogResult> ChooseFile(const FileDialogRequest&) override {
    return FileDialogResult{Folder() + "Imported.hdp", 1};
  }
};

// The input of a duration in seconds, made once.
std::string Input(int64_t seconds) {
  return bench::RampWave(Folder() + "in-" + std::to_string(seconds) + ".wav", seconds);
}

int64_t InputBytes(int64_t seconds) { return bench::RampWaveBytes(seconds); }

// One import, as the user runs it; with save, the HD project's pages are
// written as its first save would.
ProjektInfo* Import(const std::string& in, bool hd) {
  static ImportAnswers answers;
  answers.hd = hd;
  SetUiServices(&answers);
  ProjektInfo* p = ImportSample(in, Folder(), 1, 0);
  if (p && hd) WriteAllPagesForPI(p);
  return p;
}

void Finish(ProjektInfo* p) {
  if (p) DeleteProjekt(p);
  SetUiServices(nullptr);
  FreeSampleBase();
  ClearOutputs();
}

// One timed pass an iteration on a cold input: `pass` makes a project of it
// (null: it failed, and the benchmark is skipped as `failed`).
template <typename Pass>
void ColdPasses(benchmark::State& state, const char* failed, Pass pass) {
  const std::string in = Input(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    StartCore(15);
    bench::Evict(in);
    state.ResumeTiming();
    ProjektInfo* p = pass(in);
    if (!p) return state.SkipWithError(failed);
    state.PauseTiming();
    Finish(p);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * InputBytes(state.range(0)));
}

void BM_ImportHd(benchmark::State& state) {
  ColdPasses(state, "import failed", [](const std::string& in) { return Import(in, true); });
}

void BM_ImportRam(benchmark::State& state) {
  ColdPasses(state, "import failed", [](const std::string& in) { return Import(in, false); });
}

void BM_ImportRamExportWave(benchmark::State& state) {
  ColdPasses(state, "import or export failed", [](const std::string& in) -> ProjektInfo* {
    ProjektInfo* p = Import(in, false);
    return p && WriteWaveFile(Folder() + "out.wav", p) ? p : nullptr;
  });
}

// The export of an HD project whose files are cold.
void BM_ExportHdWave(benchmark::State& state) {
  const std::string in = Input(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    StartCore(15);
    ProjektInfo* p = Import(in, true);
    if (!p) return state.SkipWithError("import failed");
    bench::EvictFolder(Folder());
    state.ResumeTiming();
    if (!WriteWaveFile(Folder() + "out.wav", p)) return state.SkipWithError("export failed");
    state.PauseTiming();
    Finish(p);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * InputBytes(state.range(0)));
}

// The wave file opened in place as an HD project; its overview is built on
// this first open (no overview file yet).
void BM_OpenInPlaceHd(benchmark::State& state) {
  ColdPasses(state, "open failed",
             [](const std::string& in) { return OpenPhysProjektFile(in, 0, OPEN_SAMPLEFILE, 1); });
}

void RunPeer(benchmark::State& state, const std::string& name, std::vector<std::string> args) {
  const std::string program = bench::PeerOrSkip(state, name);
  if (program.empty()) return;
  const std::string in = Input(state.range(0));
  for (std::string& a : args) {
    if (a == "IN") a = in;
    if (a == "if=IN") a = "if=" + in;
  }
  if (bench::RunPeerCold(state, program, args, in, name, ClearOutputs))
    state.SetBytesProcessed(state.iterations() * InputBytes(state.range(0)));
}

void BM_PeerCp(benchmark::State& state) { RunPeer(state, "cp", {"cp", "IN", Folder() + "cp-out.wav"}); }
void BM_PeerSox(benchmark::State& state) { RunPeer(state, "sox", {"sox", "IN", Folder() + "sox-out.wav"}); }
void BM_PeerDd(benchmark::State& state) {
  RunPeer(state, "dd", {"dd", "if=IN", "of=/dev/null", "bs=1M"});
}

}  // namespace

#define TESS_FILE_BENCH(fn) \
  BENCHMARK(fn)->Arg(600)->Arg(3600)->Arg(10800)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime()

TESS_FILE_BENCH(BM_ImportHd);
TESS_FILE_BENCH(BM_PeerCp);
TESS_FILE_BENCH(BM_PeerSox);
TESS_FILE_BENCH(BM_ImportRam);
TESS_FILE_BENCH(BM_ImportRamExportWave);
TESS_FILE_BENCH(BM_ExportHdWave);
TESS_FILE_BENCH(BM_OpenInPlaceHd);
TESS_FILE_BENCH(BM_PeerDd);
