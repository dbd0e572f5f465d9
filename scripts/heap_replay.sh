#!/usr/bin/env bash
# Replays the stored inputs of the fuzz harnesses that hand our buffers to
# FFmpeg on a build without sanitizers, with glibc's checked allocator on.
# FFmpeg's own code is not instrumented: a write of its vector code past one
# of our buffers goes unseen by AddressSanitizer (or shows only much later,
# inside a free of its own), while the checked allocator aborts at the next
# free that meets the damage. The replays are built in build/heap-replay (only
# what they link).
#
#   scripts/heap_replay.sh   exit 0 when every input replays cleanly, 1 when
#                            one fails, 77 (with the reason on stdout) when
#                            glibc's checked allocator is not there
set -euo pipefail
cd "$(dirname "$0")/.."

harnesses=(video_open)
build=build/heap-replay

# Since glibc 2.34 the checks live in a library of their own, loaded first.
debug_malloc=libc_malloc_debug.so.0
if env LD_PRELOAD="$debug_malloc" true 2>&1 | grep -F "$debug_malloc" >/dev/null; then
  echo "glibc's checked allocator ($debug_malloc) is not installed"
  exit 77
fi

if [ ! -f "$build/CMakeCache.txt" ] && command -v clang++ >/dev/null && command -v clang >/dev/null; then
  export CC=clang CXX=clang++
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESS_GUI=OFF -DTESS_BENCH=OFF \
  -DTESS_TESTS=ON >/dev/null
cmake --build "$build" --target "${harnesses[@]/#/replay_}" >&2

# The replays' temporary folder: the caller's TESS_TEST_TMPDIR when set
# (scripts/test.sh checks it for what they left); the log stays out of it.
run_env=()
if [ -n "${TESS_TEST_TMPDIR:-}" ]; then run_env=(TMPDIR="$TESS_TEST_TMPDIR"); fi
status=0
for name in "${harnesses[@]}"; do
  log="$(mktemp)"
  if env "${run_env[@]}" LD_PRELOAD="$debug_malloc" GLIBC_TUNABLES=glibc.malloc.check=3 \
       "$build/tests/fuzz/replay_$name" tests/fuzz/corpus/"$name" tests/fuzz/regressions/"$name" \
       </dev/null >"$log" 2>&1; then
    echo "   heap-checked replay of $name: $(tail -n 1 "$log")"
  else
    cat "$log"
    echo
    echo "FAILED heap-checked replay of $name (again: scripts/heap_replay.sh)"
    status=1
  fi
  rm -f "$log"
done
exit "$status"
