#!/usr/bin/env bash
# Runs the fuzz harnesses of tests/fuzz, linked with clang's libFuzzer
# (address and undefined-behaviour sanitizers, coverage over our libraries),
# each for a bounded time on a copy of its corpus. An input that fails is kept
# in build/fuzz/crashes/<name>/: copy it to tests/fuzz/regressions/<name>/ so
# the replay test keeps it. The harnesses run side by side.
# The sanitized test build (build/test) already holds the harnesses when clang
# made it (scripts/test.sh picks clang); one made with GCC cannot, and then the
# harnesses get a clang build of their own in build/fuzz.
# FUZZ_SECONDS sets the time per harness (default 15).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-15}"
mkdir -p build/fuzz
if grep -qs '^TESS_FUZZ_COVERAGE:INTERNAL=ON' build/test/CMakeCache.txt; then
  harnesses=build/test/tests/fuzz
  cmake --build build/test --target fuzz_all
else
  harnesses=build/fuzz/tests/fuzz
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DTESS_FUZZ=ON -DTESS_GUI=OFF -DTESS_BENCH=OFF -DTESS_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
    -DCMAKE_C_FLAGS="-O1 -gline-tables-only -fsanitize=fuzzer-no-link,address,undefined" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
  cmake --build build/fuzz --target fuzz_all
fi
status=0
# Absolute paths: some harnesses work inside their own temporary folder.
root="$PWD"
# The harnesses' temporary folder: the caller's TESS_TEST_TMPDIR when set
# (scripts/test.sh checks it for what they left), not the builds'.
run_env=()
if [ -n "${TESS_TEST_TMPDIR:-}" ]; then run_env=(TMPDIR="$TESS_TEST_TMPDIR"); fi
# The harnesses run side by side, as many at once as there are cores.
jobs="${TESS_TEST_JOBS:-$(nproc)}"
fuzz_one() {
  local bin="$1" name="${1##*/fuzz_}"
  local work="$root/build/fuzz/corpus/$name" crashes="$root/build/fuzz/crashes/$name"
  mkdir -p "$work" "$crashes"
  cp -n tests/fuzz/corpus/"$name"/* "$work"/ 2>/dev/null || true
  if env "${run_env[@]}" "$bin" "$work" -max_total_time="$seconds" -artifact_prefix="$crashes/" \
       -print_final_stats=0 -close_fd_mask=3 >"$root/build/fuzz/$name.log" 2>&1; then
    echo "fuzzed $name for ${seconds}s"
  else
    echo "fuzz target $name failed; see build/fuzz/$name.log and $crashes/"
    tail -n 30 "$root/build/fuzz/$name.log"
    return 1
  fi
}
for bin in "$harnesses"/fuzz_*; do
  [ -x "$bin" ] || continue
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || status=1; done
  fuzz_one "$bin" &
done
while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n || status=1; done
exit $status
