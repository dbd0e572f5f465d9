#pragma once
// Ours beside a peer doing the same work, measured in one run: the two take
// turns round after round (the order swapped each round, so that neither
// always finds the system as the other left it), and the medians and their
// ratio go into the benchmark's counters, one line of the table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// The milliseconds of wall time the call takes; prepare (untimed) runs first.
struct Contender {
  std::string name;
  std::function<void()> prepare;
  std::function<bool()> run;  // false: it failed
};

inline double MedianOf(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs the contenders once each uncounted, then `rounds` times each, in
// turns; counters "<name>_ms" (median) for each and "<first>/<other>" (ratio
// of the medians) for each other. False when a run failed (the state then
// carries the error).
inline bool RunPaired(benchmark::State& state, std::vector<Contender> contenders, int rounds) {
  std::vector<std::vector<double>> times(contenders.size());
  // Round -1 is counted nowhere: under a hypervisor that takes idle memory
  // back, the first run after the machine sat still pays for every page it
  // touches, and that run would always be the first contender's.
  for (int r = -1; r < rounds; r++)
    for (size_t k = 0; k < contenders.size(); k++) {
      Contender& c = contenders[r % 2 ? contenders.size() - 1 - k : k];
      if (c.prepare) c.prepare();
      const auto start = std::chrono::steady_clock::now();
      const bool ok = c.run();
      const auto end = std::chrono::steady_clock::now();
      if (!ok) {
        state.SkipWithError((c.name + " failed").c_str());
        return false;
      }
      if (r >= 0)
        times[static_cast<size_t>(&c - contenders.data())].push_back(
            std::chrono::duration<double, std::milli>(end - start).count());
    }
  const double ours = MedianOf(times[0]);
  for (size_t k = 0; k < contenders.size(); k++) {
    const double m = MedianOf(times[k]);
    state.counters[contenders[k].name + "_ms"] = m;
    if (k > 0 && m > 0) state.counters[contenders[0].name + "/" + contenders[k].name] = ours / m;
  }
  return true;
}

}  // namespace bench
