#!/usr/bin/env bash
# Builds the benchmarks optimised and without sanitizers, and runs them. The
# libraries are built as scripts/run.sh builds the program (RelWithDebInfo).
# Arguments are passed to each benchmark (e.g. --benchmark_filter=Mix).
# The window libraries stay on: the drawing of project windows is measured
# into an image, without a display (Qt's offscreen platform).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESS_TESTS=OFF -DTESS_GUI=ON
cmake --build build/bench
export QT_QPA_PLATFORM=offscreen
# Every file the benchmarks make goes to a folder of this run, removed at the
# end whatever happens: nothing is left in /tmp.
work=$(mktemp -d "$PWD/build/bench/run.XXXXXX")
trap 'rm -rf "$work"' EXIT
export TESS_BENCH_DIR="$work" TMPDIR="$work"
for b in build/bench/bench/bench_*; do
  [ -x "$b" ] && "$b" "$@"
done
