// A sealed table of contents near the largest a stream holds (65000 bytes of
// text): sealing it, verifying it and parsing it, as Make CD and the CD writer
// do each time. Beside them, when cdrdao is on PATH, its show-toc of the same
// disc written as a CUE sheet (one run of the program each time).
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "bench/bench_support.h"
#include "cd/line_list.h"
#include "cd/toc.h"
#include "cd/toc_stream.h"
#include "platform/ui/services.h"

namespace {

struct Disc {
  std::string toc;  // our text
  std::string cue;  // the same disc as a CUE sheet
};

Disc MakeDisc() {
  Disc d;
  d.toc = std::string(kTocFirstLine) + "\r\n" + kTocSecondLine + "\r\n";
  d.cue = "FILE \"disc.bin\" BINARY\n";
  for (int t = 0; d.toc.size() < 64800; ++t) {
    const int start = t % 99;  // the same 99 tracks over again, as far as text goes
    const std::string at = std::to_string(start / 60) + ":" + std::to_string(start % 60) + ":00";
    d.toc += "FILE \"/home/user/cd/track" + std::to_string(t) + ".wav\" AT " + std::to_string(t * 44100 * 5) +
             " FROM 0 TO 220500\r\nINDEX AT " + std::to_string(t * 375) + " \"Track " + std::to_string(t) +
             "\"\r\n";
    if (t < 99) {
      char line[96];
      std::snprintf(line, sizeof line, "  TRACK %02d AUDIO\n    INDEX 01 %02d:%02d:00\n", t + 1, t * 5 / 60,
                    t * 5 % 60);
      d.cue += line;
    }
  }
  return d;
}

const Disc& TheDisc() {
  static const Disc d = MakeDisc();
  return d;
}

std::vector<uint8_t> Sealed() {
  MemoryTocSink sink;
  CTOCStream w(sink);
  w.Write(TheDisc().toc);
  w.Close();
  return sink.bytes;
}

void BM_SealToc(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Sealed());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TheDisc().toc.size()));
}
BENCHMARK(BM_SealToc)->Unit(benchmark::kMillisecond);

void BM_VerifyToc(benchmark::State& state) {
  const auto bytes = Sealed();
  for (auto _ : state) {
    MemoryTocSource src(bytes);
    CTOCStream r(src);
    if (r.Text().empty()) state.SkipWithError("did not verify");
  }
}
BENCHMARK(BM_VerifyToc)->Unit(benchmark::kMillisecond);

void BM_SealVerifyParseToc(benchmark::State& state) {
  UiServices quiet;
  SetUiServices(&quiet);
  for (auto _ : state) {
    const auto bytes = Sealed();
    MemoryTocSource src(bytes);
    CTOCStream r(src);
    CTOCLineList lines;
    ReadTocLines(r, lines);
    CTOC toc;
    toc.onTheFly = true;
    if (!toc.Parse(lines, true)) state.SkipWithError("did not parse");
    benchmark::DoNotOptimize(toc.EntryCount());
  }
  SetUiServices(nullptr);
}
BENCHMARK(BM_SealVerifyParseToc)->Unit(benchmark::kMillisecond);

void BM_CdrdaoShowTocOfCue(benchmark::State& state) {
  const std::string cdrdao = bench::FindProgram("cdrdao");
  if (cdrdao.empty()) {
    state.SkipWithError("cdrdao is not on PATH");
    return;
  }
  const std::string dir = bench::Dir();
  { std::ofstream(dir + "/disc.cue") << TheDisc().cue; }
  { std::ofstream f(dir + "/disc.bin", std::ios::binary); }
  std::filesystem::resize_file(dir + "/disc.bin", 99ull * 5 * 176400);
  for (auto _ : state) bench::RunQuiet(cdrdao, {"show-toc", dir + "/disc.cue"});
  std::filesystem::remove(dir + "/disc.cue");
  std::filesystem::remove(dir + "/disc.bin");
}
BENCHMARK(BM_CdrdaoShowTocOfCue)->Unit(benchmark::kMillisecond);

}  // namespace
