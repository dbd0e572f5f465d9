#pragma once
// How the effects' benchmarks time an effect: inside a long action, as the
// program runs one.
#include <benchmark/benchmark.h>

#include "shell/long_action.h"

namespace bench {

// `run` once an iteration inside a long action; false, with the benchmark
// skipped as `failed`, when it does not return 1.
template <typename Run>
bool TimeLongAction(benchmark::State& state, const char* failed, Run run) {
  for (auto _ : state) {
    StartLongAction();
    if (run() != 1) {
      state.SkipWithError(failed);
      return false;
    }
    EndLongAction();
  }
  return true;
}

}  // namespace bench
