#!/usr/bin/env bash
# Builds the benchmarks optimised and without sanitizers, and runs them.
# Arguments are passed to each benchmark (e.g. --benchmark_filter=Mix).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESS_TESTS=OFF -DTESS_GUI=OFF
cmake --build build/bench
for b in build/bench/bench/bench_*; do
  [ -x "$b" ] && "$b" "$@"
done
