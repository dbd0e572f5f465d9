// The recorder's store path. Eight stereo 48 kHz inputs stored buffer by
// buffer into HD (straight to the files) and RAM projects, with the meters'
// peaks and level 1 of the overview: the counter audio_s is seconds of audio
// (of all eight inputs) stored per second, so 1 / audio_s is the share of a
// core recording takes. Then 2 GB of 8000-frame stereo buffers through one
// unit by both HD paths (straight to the file, and through the page cache as
// when playback runs along) beside a plain write() loop and `dd bs=32000`,
// each ending with one fsync, in TESS_BENCH_DIR (else the temporary folder);
// the files' removal is not timed on either side.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/paired.h"
#include "engine/record/install.h"
#include "engine/record/recordunit.h"
#include "engine/record/state.h"
#include "engine/record/takes.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/corestate.h"
#include "model/project/projekt.h"
#include "model/store/pagecache.h"
#include "model/store/sample.h"
#include "platform/audio/audio.h"
#include "platform/audio/null_device.h"

namespace {

constexpr int32_t kFrames = 8000;
constexpr int32_t kRate = 48000;
constexpr int64_t kTwoGB = 2000LL * 1000 * 1000;

std::string Folder() {
  std::string d = bench::Dir() + "/record";
  std::filesystem::create_directories(d);
  return d + "/";
}

// A core with the null inputs; every unit's project deleted at the end.
struct Core {
  explicit Core(uint32_t flags) {
    setenv("TESSAROVEN_AUDIO", "null", 1);
    NullAudioConfig inputs;
    inputs.inputDevices = 8;
    SetNullAudioConfig(inputs);
    InitSampleBase();
    TheSampleBase->sb_PageLimit = TheSettings.MaxBlockNumber;
    InstallRecordEngine();
    TheSettings.HDDirectory = TheSettings.RamDirectory = Folder();
    TheSettings.Flags = (TheSettings.Flags & ~(kPlayAlongMask | FLAGS_CREATE_VIP_OBJECT | FLAGS_RECORD_RESAMPLE |
                                               FLAGS_RECORD_FLOAT)) |
                        flags;
  }
  ~Core() {
    for (auto& u : RecordUnits)
      if (u.ru_Handle) CloseRecordUnit(&u);
    while (auto* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list)) {
      std::vector<std::string> files;
      for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
        for (SampleInfo* s = t; s; s = s->si_Overview)
          if (s->si_Extension) files.push_back(s->si_Extension->se_Path);
      DeleteProjekt(p);
      for (const auto& f : files) std::filesystem::remove(f);
    }
    ShutdownAudio();
    FreeSampleBase();
  }
};

// One stereo unit on input device d recording into a new project.
RecordUnit* OpenUnit(int d, uint32_t storage, int32_t samples) {
  RecordUnit* u = &RecordUnits[d];
  RecordName = "BENCH" + std::to_string(d) + ((storage & MEM_HD) ? ".HDP" : ".RAP");
  u->ru_Projekt = nullptr;
  if (!OpenRecordUnit(u, kRate, 16, storage | MEM_STEREO | MEM_WAVE, 1, d, 0, samples, 6) ||
      !CreateRecordProjekt(u, 0, nullptr))
    return nullptr;
  return u;
}

// A filled buffer as the device hands it back.
struct Filled {
  std::vector<int16_t> data;
  WAVEHDR header{};
  RecordInstance instance{};
  explicit Filled(RecordUnit* u) : data(kFrames * 2) {
    for (int32_t i = 0; i < kFrames; ++i) {
      data[2 * i] = static_cast<int16_t>(12000 * std::sin(i * 0.01));
      data[2 * i + 1] = static_cast<int16_t>(-9000 * std::sin(i * 0.013));
    }
    header.lpData = reinterpret_cast<char*>(data.data());
    header.dwBufferLength = header.dwBytesRecorded = kFrames * 4;
    instance.ri_Header = &header;
    instance.ri_Unit = u;
    instance.ri_Purpose = RU_BUFFER_RECORD;
  }
};

void StoreEight(benchmark::State& state, uint32_t storage) {
  Core core(0);
  std::vector<RecordUnit*> units;
  std::vector<std::unique_ptr<Filled>> buffers;
  for (int d = 0; d < 8; ++d) {
    RecordUnit* u = OpenUnit(d, storage, kFrames);
    if (!u) {
      state.SkipWithError("no unit");
      return;
    }
    units.push_back(u);
    buffers.push_back(std::make_unique<Filled>(u));
  }
  for (auto _ : state)
    for (int d = 0; d < 8; ++d)
      if (!StoreRecordBuffer(units[static_cast<size_t>(d)], &buffers[static_cast<size_t>(d)]->instance)) {
        state.SkipWithError("store failed");
        return;
      }
  state.counters["audio_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrames / kRate, benchmark::Counter::kIsRate);
}

void BM_StoreEightStereoInputsHd(benchmark::State& state) { StoreEight(state, MEM_HD); }
void BM_StoreEightStereoInputsRam(benchmark::State& state) { StoreEight(state, MEM_RAM); }
BENCHMARK(BM_StoreEightStereoInputsHd)->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreEightStereoInputsRam)->Iterations(600)->Unit(benchmark::kMicrosecond);

void FsyncPath(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// 2 GB through one unit: straight to the file, or through the page cache,
// synced; the core (the take's files deleted) is handed back for its
// teardown, which the timing leaves out as it does the peers' file removal.
std::unique_ptr<Core> RecordTwoGigabytes(bool cached, std::string* error) {
  auto core = std::make_unique<Core>(cached ? FLAGS_PLAY_WHILE_RECORD : 0);
  RecordUnit* u = OpenUnit(0, MEM_HD, kFrames);
  if (!u) {
    *error = "no unit";
    return core;
  }
  Filled filled(u);
  for (int64_t written = 0; written < kTwoGB; written += kFrames * 4)
    if (!StoreRecordBuffer(u, &filled.instance)) {
      *error = "store failed";
      return core;
    }
  if (cached) WriteAllPagesForSI(u->ru_Track);
  FsyncPath(u->ru_Track->si_Extension->se_Path);
  return core;
}

void TwoGigabytes(benchmark::State& state, bool cached) {
  for (auto _ : state) {
    std::string error;
    auto core = RecordTwoGigabytes(cached, &error);
    state.PauseTiming();
    core.reset();
    state.ResumeTiming();
    if (!error.empty()) return state.SkipWithError(error.c_str());
  }
  state.SetBytesProcessed(state.iterations() * kTwoGB);
}

void BM_TwoGigabytesHdDirect(benchmark::State& state) { TwoGigabytes(state, false); }
void BM_TwoGigabytesHdCached(benchmark::State& state) { TwoGigabytes(state, true); }
BENCHMARK(BM_TwoGigabytesHdDirect)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoGigabytesHdCached)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TwoGigabytesWrite(benchmark::State& state) {
  const std::string path = Folder() + "write.raw";
  std::vector<char> buffer(kFrames * 4, 1);
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (int64_t written = 0; written < kTwoGB; written += kFrames * 4)
      if (::write(fd, buffer.data(), buffer.size()) != static_cast<ssize_t>(buffer.size())) state.SkipWithError("write");
    ::fsync(fd);
    ::close(fd);
  }
  std::filesystem::remove(path);
  state.SetBytesProcessed(state.iterations() * kTwoGB);
}
BENCHMARK(BM_TwoGigabytesWrite)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TwoGigabytesDd(benchmark::State& state) {
  const std::string dd = bench::FindProgram("dd");
  if (dd.empty()) {
    state.SkipWithError("dd not found");
    return;
  }
  const std::string path = Folder() + "dd.raw";
  for (auto _ : state)
    if (bench::RunQuiet(dd, {"dd", "if=/dev/zero", "of=" + path, "bs=32000", "count=62500", "conv=fsync"}) != 0)
      state.SkipWithError("dd failed");
  std::filesystem::remove(path);
  state.SetBytesProcessed(state.iterations() * kTwoGB);
}
BENCHMARK(BM_TwoGigabytesDd)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The recorder straight to the file (ours) and through the page cache
// (cached) beside `dd bs=32000 conv=fsync` writing as much, in turns (medians
// of 5 each); every file removed outside the timing. ours/dd and cached/dd
// are the ratios.
void BM_TwoGigabytesHdDirectVsDd(benchmark::State& state) {
  const std::string dd = bench::FindProgram("dd");
  if (dd.empty()) return state.SkipWithError("dd not found");
  const std::string path = Folder() + "dd.raw";
  std::unique_ptr<Core> left;
  std::string error;
  const auto clear = [&] {
    left.reset();
    std::filesystem::remove(path);
  };
  std::vector<bench::Contender> contenders = {
      {"ours", clear,
       [&] {
         left = RecordTwoGigabytes(false, &error);
         return error.empty();
       }},
      {"cached", clear,
       [&] {
         left = RecordTwoGigabytes(true, &error);
         return error.empty();
       }},
      {"dd", clear,
       [&] { return bench::RunQuiet(dd, {"dd", "if=/dev/zero", "of=" + path, "bs=32000", "count=62500", "conv=fsync"}) == 0; }},
  };
  for (auto _ : state) {
    if (!bench::RunPaired(state, contenders, 5)) break;
    state.counters["cached/dd"] = state.counters["cached_ms"] / state.counters["dd_ms"];
    state.SetIterationTime(state.counters["ours_ms"] / 1e3);
  }
  clear();
}
BENCHMARK(BM_TwoGigabytesHdDirectVsDd)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
