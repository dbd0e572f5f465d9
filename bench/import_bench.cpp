// Cold import of a 44.1 kHz stereo 16-bit wave file of 10 minutes, 1 hour and
// 3 hours, each run a fresh process (import_child, beside this program) with
// the source dropped from the system's cache, in interleaved pairs with the
// peer doing the same work as a program (medians of 9 pairs, after a pair
// that is not counted):
//   HD import (tracks and overviews handed to the system) against `cp`, of
//   a stereo wave (split into two channel files) and of a mono one (its data
//   written from the chunks read for the overview); the stereo one also
//   against its lower bound, `dd` of the same data bytes into two files;
//   RAM import against `sox in.wav -n` (the file read and decoded, kept
//   nowhere);
//   RAM import + wave export against `sox in.wav out.wav`;
//   opening the wave in place with its overview computed (and written)
//   against `dd` reading the file in 1 MiB blocks.
// Neither side syncs; every written file is synced and removed between runs,
// outside the timing. ours_ms is the whole process, start-up included;
// work_ms the child's own time from opening the file to its exit; ratio and
// work_ratio are these over the peer's whole process; *_user_ms and
// *_sys_ms the processes' processor time (medians); *_best_ms each side's
// fastest run.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/paired.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 44100;
constexpr int kPairs = 9;

std::string InFolder() {
  const std::string d = bench::Dir() + "/import-in";
  fs::create_directories(d);
  return d;
}
std::string OutFolder() {
  const std::string d = bench::Dir() + "/import-out";
  fs::create_directories(d);
  return d;
}

void PutLE(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A 16-bit wave of the given seconds, stereo or mono: tones whose loudness
// changes every second, so that the overview has something to show.
std::string MakeWave(int seconds, int channels = 2) {
  const std::string path =
      InFolder() + "/in" + std::to_string(seconds) + (channels == 1 ? "-mono" : "") + ".wav";
  const uint64_t dataBytes = uint64_t{2} * channels * kRate * static_cast<uint64_t>(seconds);
  if (fs::exists(path) && fs::file_size(path) == dataBytes + 44) return path;
  std::vector<uint8_t> head = {'R', 'I', 'F', 'F'};
  PutLE(head, static_cast<uint32_t>(dataBytes + 36), 4);
  for (char c : std::string("WAVEfmt ")) head.push_back(static_cast<uint8_t>(c));
  PutLE(head, 16, 4);
  PutLE(head, 1, 2);
  PutLE(head, static_cast<uint32_t>(channels), 2);
  PutLE(head, kRate, 4);
  PutLE(head, static_cast<uint32_t>(kRate * 2 * channels), 4);
  PutLE(head, static_cast<uint32_t>(2 * channels), 2);
  PutLE(head, 16, 2);
  for (char c : std::string("data")) head.push_back(static_cast<uint8_t>(c));
  PutLE(head, static_cast<uint32_t>(dataBytes), 4);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return {};
  std::fwrite(head.data(), 1, head.size(), f);
  std::vector<int16_t> second(static_cast<size_t>(channels) * kRate);
  for (int s = 0; s < seconds; ++s) {
    const double gain = 0.2 + 0.75 * ((s * 7) % 11) / 10.0;
    for (int i = 0; i < kRate; ++i) {
      second[channels * i] = static_cast<int16_t>(gain * 32000 * std::sin(i * 2 * M_PI * 440 / kRate));
      if (channels == 2)
        second[2 * i + 1] = static_cast<int16_t>(gain * 30000 * std::sin(i * 2 * M_PI * 660 / kRate));
    }
    std::fwrite(second.data(), 2, second.size(), f);
  }
  std::fclose(f);
  return path;
}

// Flushes and removes whatever the last run wrote (beside the waves too).
void ClearOut() {
  for (const auto& e : fs::directory_iterator(InFolder()))
    if (e.path().extension() != ".wav") fs::remove(e.path());
  for (const auto& e : fs::directory_iterator(OutFolder())) {
    bench::Evict(e.path().string());
    fs::remove(e.path());
  }
}

// Runs a program with its output thrown away: its wall time in ms; *user and
// *sys get its processor time in ms (the user time is the one a busy machine
// disturbs least, the system time shows what the kernel charged the run,
// fresh memory above all).
double RunTimed(const std::string& program, std::vector<std::string> args, bool* ok, double* user, double* sys) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = bench::SpawnQuiet(program, std::move(args));
  int status = 0;
  rusage usage{};
  while (pid != 0 && ::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  *ok = *ok && pid != 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  *user = ms(usage.ru_utime);
  *sys = ms(usage.ru_stime);
  return wall;
}

// Interleaved pairs of ours and the peer; the order within a pair alternates.
void Pairs(benchmark::State& state, const std::string& mode, const std::string& peer,
           std::vector<std::string> (*peerArgs)(const std::string& in), int channels = 2) {
  const std::string in = MakeWave(static_cast<int>(state.range(0)), channels);
  const std::string peerPath = bench::FindProgram(peer);
  if (in.empty() || peerPath.empty()) return state.SkipWithError("no input file or no peer program");
  const std::string child = (fs::read_symlink("/proc/self/exe").parent_path() / "import_child").string();
  const std::string timeFile = bench::Dir() + "/import.ns";
  std::vector<double> ours, work, theirs, oursUser, theirsUser, oursSys, theirsSys;
  double user = 0, sys = 0;
  bool ok = true;
  for (auto _ : state) {
    // Pair -1 is counted nowhere: under a hypervisor that takes idle memory
    // back, the first run after the machine sat still pays for the memory
    // it touches page by page, and in the alternating order that run would
    // always be ours.
    for (int pair = -1; pair < kPairs && ok; ++pair) {
      for (int side = 0; side < 2; ++side) {
        ClearOut();
        bench::Evict(in);
        const bool counted = pair >= 0;
        if ((side + pair + 2) % 2 == 0) {
          const double wall = RunTimed(child, {child, mode, in, OutFolder(), timeFile}, &ok, &user, &sys);
          if (!counted) continue;
          ours.push_back(wall);
          oursUser.push_back(user);
          oursSys.push_back(sys);
          long long ns = 0;
          if (FILE* f = std::fopen(timeFile.c_str(), "r")) {
            if (std::fscanf(f, "%lld", &ns) != 1) ns = 0;
            std::fclose(f);
          }
          work.push_back(static_cast<double>(ns) / 1e6);
        } else {
          const double wall = RunTimed(peerPath, peerArgs(in), &ok, &user, &sys);
          if (!counted) continue;
          theirs.push_back(wall);
          theirsUser.push_back(user);
          theirsSys.push_back(sys);
        }
      }
    }
    ClearOut();
    state.SetIterationTime(bench::MedianOf(ours) / 1e3);
  }
  if (!ok) return state.SkipWithError("a run failed");
  state.counters["ours_ms"] = bench::MedianOf(ours);
  state.counters["work_ms"] = bench::MedianOf(work);
  state.counters["peer_ms"] = bench::MedianOf(theirs);
  state.counters["ratio"] = bench::MedianOf(ours) / bench::MedianOf(theirs);
  state.counters["work_ratio"] = bench::MedianOf(work) / bench::MedianOf(theirs);
  state.counters["ours_user_ms"] = bench::MedianOf(oursUser);
  state.counters["peer_user_ms"] = bench::MedianOf(theirsUser);
  state.counters["ours_sys_ms"] = bench::MedianOf(oursSys);
  state.counters["peer_sys_ms"] = bench::MedianOf(theirsSys);
  // The fastest run of each side: where the machine gave both the same
  // conditions (memory it held, not memory a host must hand back first).
  state.counters["ours_best_ms"] = *std::min_element(ours.begin(), ours.end());
  state.counters["peer_best_ms"] = *std::min_element(theirs.begin(), theirs.end());
}

void BM_ImportHdColdVsCp(benchmark::State& state) {
  Pairs(state, "hd", "cp", [](const std::string& in) {
    return std::vector<std::string>{"cp", in, OutFolder() + "/copy.wav"};
  });
}
// A mono wave's data goes into its channel file from the chunks read for the
// overview, on a thread of its own while the next chunks are read.
void BM_ImportHdMonoColdVsCp(benchmark::State& state) {
  Pairs(
      state, "hd", "cp",
      [](const std::string& in) { return std::vector<std::string>{"cp", in, OutFolder() + "/copy.wav"}; }, 1);
}
// The mono import's own lower bound: the system's copy of the file and one
// read of it for the overview, started together as ours runs them (cp beside
// a dd into /dev/null). cp alone draws no wave.
void BM_ImportHdMonoColdVsCpAndRead(benchmark::State& state) {
  Pairs(
      state, "hd", "sh",
      [](const std::string& in) {
        return std::vector<std::string>{"sh", "-c",
                                        "cp '" + in + "' '" + OutFolder() + "/copy.wav' & dd if='" + in +
                                            "' of=/dev/null bs=1M status=none; wait"};
      },
      1);
}
// A stereo wave is split into two channel files in this process: no kernel
// copy can do that. The lower bound is the system's cost of the same bytes
// into two files: dd of the data's first half into one file and of its
// second half into another (1 MiB blocks, one process each, one after the
// other). Ours writes on a thread of its own while the reading thread splits
// the next chunks and computes the overview.
void BM_ImportHdColdVsDdTwoFiles(benchmark::State& state) {
  Pairs(state, "hd", "sh", [](const std::string& in) {
    const uint64_t half = (fs::file_size(in) - 44) / 2;
    const std::string dd = "dd if='" + in + "' bs=1M status=none ";
    return std::vector<std::string>{
        "sh", "-c",
        dd + "of='" + OutFolder() + "/a' iflag=skip_bytes,count_bytes skip=44 count=" + std::to_string(half) +
            " && " + dd + "of='" + OutFolder() + "/b' iflag=skip_bytes skip=" + std::to_string(44 + half)};
  });
}
void BM_ImportRamColdVsSox(benchmark::State& state) {
  Pairs(state, "ram", "sox", [](const std::string& in) {
    return std::vector<std::string>{"sox", in, "-n"};
  });
}
void BM_ImportRamExportWavColdVsSox(benchmark::State& state) {
  Pairs(state, "ramwav", "sox", [](const std::string& in) {
    return std::vector<std::string>{"sox", in, OutFolder() + "/sox.wav"};
  });
}

void BM_OpenInPlaceColdVsDd(benchmark::State& state) {
  Pairs(state, "open", "dd", [](const std::string& in) {
    return std::vector<std::string>{"dd", "if=" + in, "of=/dev/null", "bs=1M"};
  });
}

#define SIZES ->Arg(600)->Arg(3600)->Arg(10800)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)
BENCHMARK(BM_ImportHdColdVsCp) SIZES;
BENCHMARK(BM_ImportHdMonoColdVsCp) SIZES;
BENCHMARK(BM_ImportHdMonoColdVsCpAndRead) SIZES;
BENCHMARK(BM_ImportHdColdVsDdTwoFiles) SIZES;
BENCHMARK(BM_ImportRamColdVsSox) SIZES;
BENCHMARK(BM_ImportRamExportWavColdVsSox) SIZES;
BENCHMARK(BM_OpenInPlaceColdVsDd) SIZES;

}  // namespace
