// CD writing and reading on the image drive, side by side with the programs
// that do the same to a BIN + CUE: the write pass of a 10-minute table of
// contents (BIN and CUE written) against bchunk splitting that BIN into its
// tracks; the extraction of the whole image into a wave file against
// cd-paranoia reading it; and the memory a 74-minute write takes at its peak
// (a simulated write: the pass is the same, nothing is stored).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "cd/line_list.h"
#include "cd/recorder.h"
#include "cd/toc.h"
#include "cd/toc_stream.h"
#include "platform/cd/image.h"
#include "platform/cd/reader.h"
#include "platform/ui/services.h"

namespace {

namespace fs = std::filesystem;

std::string Folder() {
  static const std::string f = [] {
    const std::string d = bench::Dir() + "/cd_write";
    fs::create_directories(d + "/images");
    setenv("TESSAROVEN_CD", "image", 1);
    setenv("TESSAROVEN_CD_IMAGES", (d + "/images").c_str(), 1);
    return d;
  }();
  return f;
}

// A raw file of `minutes` of noise in which no two sectors are alike and no
// stretch repeats (a pseudo-random series), so that a reader that skipped,
// repeated or shifted a sector could not come out exact (a regular pattern
// lets overlap matching lock onto the wrong place); not all zeros, so
// nothing is sparse.
std::string Source(int minutes) {
  const std::string path = Folder() + "/src" + std::to_string(minutes) + ".raw";
  const uint64_t bytes = uint64_t{static_cast<unsigned>(minutes)} * 60 * 176400;
  if (fs::exists(path) && fs::file_size(path) == bytes) return path;
  std::ofstream f(path, std::ios::binary);
  std::vector<uint64_t> block(1 << 17);
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (uint64_t left = bytes; left;) {
    for (uint64_t& v : block) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      v = x;
    }
    const size_t n = static_cast<size_t>(std::min<uint64_t>(left, block.size() * 8));
    f.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
    left -= n;
  }
  return path;
}

// Whether `file` from byte `skip` on holds exactly the source's audio.
bool SameAudio(const std::string& file, uint64_t skip, const std::string& source) {
  std::ifstream a(file, std::ios::binary), b(source, std::ios::binary);
  a.seekg(static_cast<std::streamoff>(skip));
  std::vector<char> x(1 << 20), y(1 << 20);
  for (;;) {
    a.read(x.data(), static_cast<std::streamsize>(x.size()));
    b.read(y.data(), static_cast<std::streamsize>(y.size()));
    if (a.gcount() != b.gcount() || !std::equal(x.begin(), x.begin() + a.gcount(), y.begin())) return false;
    if (a.gcount() == 0) return true;
  }
}

// Ten tracks over the file, a 2 s pause first.
std::unique_ptr<CTOC> Toc(const std::string& source, int minutes) {
  std::string text = "FILE \"" + source + "\" AT 00:02:00\r\n";
  for (int t = 0; t < 10; ++t) text += "INDEX AT " + FormatTocTime(150 + uint64_t(t) * minutes * 450) + "\r\n";
  MemoryTocSink sink;
  CTOCStream w(sink);
  w.Write(std::string(kTocFirstLine) + "\r\n" + kTocSecondLine + "\r\n" + text);
  w.Close();
  MemoryTocSource in(sink.bytes);
  CTOCStream r(in);
  return LoadToc(r, false);
}

// One disc through the image recorder; false when any step refused.
bool WriteDisc(CTOC& toc, bool simulate) {
  CCDRecorder rec;
  if (!rec.Open(nullptr, 'A') || !rec.SetSpeed(16, simulate) || !rec.ReOpen(nullptr)) return false;
  const CdDevConf conf = *rec.GetConf();
  const bool ok = toc.BuildLayout(rec, conf, nullptr) && toc.WriteDisc(rec, conf, nullptr);
  rec.EndWrite();
  return ok;
}

void BM_WritePass10Minutes(benchmark::State& state) {
  UiServices quiet;
  SetUiServices(&quiet);
  const std::string src = Source(10);
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(Folder() + "/images");
    fs::create_directories(Folder() + "/images");
    ResetCdImage();
    auto toc = Toc(src, 10);
    state.ResumeTiming();
    if (!toc || !WriteDisc(*toc, false)) state.SkipWithError("the write failed");
  }
  state.SetBytesProcessed(state.iterations() * int64_t{10} * 60 * 176400);
}
BENCHMARK(BM_WritePass10Minutes)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BchunkOfThatImage(benchmark::State& state) {
  const std::string bchunk = bench::FindProgram("bchunk");
  if (bchunk.empty()) {
    state.SkipWithError("bchunk is not installed");
    return;
  }
  const std::string images = Folder() + "/images";
  if (!fs::exists(CdImagePath(1, "cue"))) {
    state.SkipWithError("run BM_WritePass10Minutes first");
    return;
  }
  for (auto _ : state) {
    if (bench::RunQuiet(bchunk, {bchunk, "-w", CdImagePath(1, "bin"), CdImagePath(1, "cue"), Folder() + "/chunk"}) != 0)
      state.SkipWithError("bchunk failed");
  }
  state.SetBytesProcessed(state.iterations() * int64_t{10} * 60 * 176400);
}
BENCHMARK(BM_BchunkOfThatImage)->Unit(benchmark::kMillisecond)->Iterations(3);

class NoCallbacks final : public CdExtractCallbacks {};

void BM_ExtractWholeImage(benchmark::State& state) {
  if (!fs::exists(CdImagePath(1, "cue"))) {
    state.SkipWithError("run BM_WritePass10Minutes first");
    return;
  }
  ResetCdReader();
  CdDriveTable table;
  table.Reset();
  for (auto _ : state) {
    CdDisc disc(table.GetInfo(0));
    const int n = disc.ReadMaxTracks();
    CdTrackInfo first{1}, last{static_cast<uint8_t>(n)};
    disc.ReadTrackInfo(&first);
    disc.ReadTrackInfo(&last);
    CdWaveWriter out(Folder() + "/extract.wav");
    NoCallbacks cb;
    if (CdExtract(disc, table.GetInfo(0), out, first.start, last.start + last.length - first.start, cb) != 0)
      state.SkipWithError("the extraction failed");
    out.Close();
  }
  if (!SameAudio(Folder() + "/extract.wav", 44, Source(10))) state.SkipWithError("the extraction is not exact");
  state.SetBytesProcessed(state.iterations() * int64_t{10} * 60 * 176400);
}
BENCHMARK(BM_ExtractWholeImage)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CdParanoiaOfThatImage(benchmark::State& state) {
  const std::string paranoia = bench::FindProgram("cd-paranoia");
  if (paranoia.empty() || !fs::exists(CdImagePath(1, "cue"))) {
    state.SkipWithError("cd-paranoia or the image is missing");
    return;
  }
  for (auto _ : state) {
    if (bench::RunQuiet(paranoia, {paranoia, "-c", "-d", CdImagePath(1, "cue"), "-r", "1-", Folder() + "/paranoia.raw"}) != 0)
      state.SkipWithError("cd-paranoia failed");
  }
  if (!SameAudio(Folder() + "/paranoia.raw", 0, Source(10))) state.SkipWithError("cd-paranoia's copy is not exact");
  state.SetBytesProcessed(state.iterations() * int64_t{10} * 60 * 176400);
}
BENCHMARK(BM_CdParanoiaOfThatImage)->Unit(benchmark::kMillisecond)->Iterations(3);

long MaxRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// The peak resident memory of the process over a 74-minute pass (BIN and CUE
// written), and what it was before the pass, in MiB. Run it alone
// (--benchmark_filter=PeakMemory) so that no other benchmark set the peak.
void BM_PeakMemoryOf74Minutes(benchmark::State& state) {
  UiServices quiet;
  SetUiServices(&quiet);
  const std::string src = Source(74);
  const long before = MaxRssKb();
  for (auto _ : state) {
    fs::remove_all(Folder() + "/images");
    fs::create_directories(Folder() + "/images");
    ResetCdImage();
    auto toc = Toc(src, 74);
    if (!toc || !WriteDisc(*toc, false)) state.SkipWithError("the write failed");
    if (!fs::exists(CdImagePath(1, "bin")) || fs::file_size(CdImagePath(1, "bin")) < uint64_t{74} * 60 * 176400)
      state.SkipWithError("no whole disc written");
  }
  state.counters["before_MiB"] = static_cast<double>(before) / 1024.0;
  state.counters["peak_MiB"] = static_cast<double>(MaxRssKb()) / 1024.0;
}
BENCHMARK(BM_PeakMemoryOf74Minutes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
