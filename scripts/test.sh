#!/usr/bin/env bash
# Installs what is missing, builds everything once with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test (window tests offscreen):
# each test suite in its own process under CTest, the heap-checked replays of
# the video inputs, each test binary once more whole with its tests shuffled,
# and the fuzz harnesses for a bounded time. Every phase runs whatever an
# earlier one found; the run fails at the end, naming each phase that failed.
#
#   scripts/test.sh           everything (what .ci/run runs)
#   scripts/test.sh --quick   a developer's loop: no window tests (CTest label
#                             "ui"), no shuffled runs, no heap-checked replays,
#                             no fuzzing
#
# TESS_TEST_JOBS sets how many tests run at once (default: the cores).
# TESS_SHUFFLE_SEED replays the shuffled runs with the seed a failure named.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
for arg in "$@"; do
  case "$arg" in
    --quick) quick=1 ;;
    *) echo "usage: scripts/test.sh [--quick]" >&2; exit 2 ;;
  esac
done

jobs="${TESS_TEST_JOBS:-$(nproc)}"
# A test that hangs is ended after this long; how long a test takes is never a
# verdict (the budget report below only names the slow ones), so this is far
# past what any test needs on a busy machine.
hang_seconds="${TESS_HANG_SECONDS:-1500}"
build=build/test
phase_start=$SECONDS
phases=()
failed=()
phase() {  # phase NAME [failed]: closes the phase that ran since the last call
  local mark=""
  if [ "${2:-}" = failed ]; then mark="  FAILED"; failed+=("$1"); fi
  phases+=("$(printf '%-10s %5d s%s' "$1" $((SECONDS - phase_start)) "$mark")")
  phase_start=$SECONDS
}
report_phases() {
  echo "== phases (${jobs} jobs, $(nproc) cores)"
  printf '   %s\n' "${phases[@]}"
  echo "== ALSA MIDI test (MidiTest.AlsaThroughMidiThrough): ${alsa_midi}"
  echo "== heap-checked replays of the video inputs (scripts/heap_replay.sh): ${heap_replay}"
  if [ -n "$skipped" ]; then echo "$skipped"; fi
  if [ ${#failed[@]} -gt 0 ]; then
    echo "== FAILED: ${failed[*]}"
  else
    echo "== every phase passed"
  fi
}
# The one real MIDI backend is tested through the sequencer's "Midi Through"
# port, which the snd-seq-dummy module makes. Loaded where the kernel lets
# this user (containers usually do not); else the skip is named at the end.
alsa_midi="runs"
if ! grep -qs "Midi Through" /proc/asound/seq/clients && command -v modprobe >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then
    modprobe snd-seq-dummy 2>/dev/null || true
  elif command -v sudo >/dev/null; then
    sudo -n modprobe snd-seq-dummy 2>/dev/null || true
  fi
fi
if [ ! -e /dev/snd/seq ]; then
  alsa_midi="SKIPPED: no /dev/snd/seq here (snd-seq-dummy could not be loaded); the null backend's round trip ran instead"
elif ! grep -qs "Midi Through" /proc/asound/seq/clients; then
  alsa_midi="SKIPPED: the sequencer has no \"Midi Through\" port (snd-seq-dummy could not be loaded)"
fi
heap_replay="not run"
skipped=""
trap report_phases EXIT

# Without the packages or a build nothing else can run: these two end the run.
scripts/deps.sh
phase packages
# clang makes the sanitized build when it is there (scripts/deps.sh installs
# it): its build also links the fuzz harnesses, which with GCC would need a
# second build of every library (scripts/fuzz.sh). A build folder keeps the
# compiler it was first made with.
if [ ! -f "$build/CMakeCache.txt" ] && command -v clang++ >/dev/null && command -v clang >/dev/null; then
  export CC=clang CXX=clang++
fi
# Line tables (-g1) are all a sanitizer's report needs; full debug information
# doubles the objects the linker reads for each of the many test programs.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESS_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" >/dev/null
phase configure
cmake --build "$build"
phase build

export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Every test makes its own home (tests/support/test_home.cpp) and its own
# folders under the temporary folder, and removes them. The tests run with
# HOME, the XDG folders and TMPDIR pointing at folders of one empty folder
# more: anything found in it after a phase was written by a test into the
# home of whoever ran it, or left behind in the temporary folder, and fails
# the phase.
outside="$(mktemp -d)"
mkdir -p "$outside/home" "$outside/config" "$outside/data" "$outside/cache" "$outside/runtime" "$outside/tmp"
chmod 0700 "$outside/runtime"
# The tests of what another user may not do run their steps as that user,
# who makes a home of their own in the temporary folder as everyone does.
chmod 0711 "$outside"
chmod 1777 "$outside/tmp"
# Only the tests see it: the builds of the later phases keep the user's
# compiler cache and temporary folder.
outside_env=(HOME="$outside/home" XDG_CONFIG_HOME="$outside/config" XDG_DATA_HOME="$outside/data"
  XDG_CACHE_HOME="$outside/cache" XDG_RUNTIME_DIR="$outside/runtime" TMPDIR="$outside/tmp")
# scripts/heap_replay.sh and scripts/fuzz.sh run their programs with it.
export TESS_TEST_TMPDIR="$outside/tmp"
# Shared memory is outside every folder the tests are given: what this user
# has there (libjack's files, and ours if any) is noted before the run, and
# what a phase added is the run's.
shm_ours() { find /dev/shm -mindepth 1 -maxdepth 1 -user "$(id -u)" \( -name 'jack*' -o -name 'tess*' \) \
  -printf '%f\n' 2>/dev/null | sort; }
shm_before="$(shm_ours)"
# libjack makes its metadata database there whenever PortAudio looks for a
# JACK server, as the PortAudio tests do; the run takes away the one it made.
jack_db="jack_db-$(id -u)"
check_outside() {  # check_outside PHASE: fails the phase for a file a test left outside its own folders
  local left status=0
  left="$(cd "$outside" && find . -mindepth 2 | sort | head -n 20)"
  if [ -n "$left" ]; then
    echo "== $1: tests left files outside their own folders (./tmp is the temporary folder):"
    sed 's/^/   /' <<<"$left"
    chmod -R u+rwX "$outside" 2>/dev/null || true
    find "$outside" -mindepth 2 -delete || true
    status=1
  fi
  left="$(comm -13 <(echo "$shm_before") <(shm_ours))"
  if grep -qx "$jack_db" <<<"$left"; then rm -rf "/dev/shm/${jack_db:?}"; left="$(grep -vx "$jack_db" <<<"$left" || true)"; fi
  if [ -n "$left" ]; then
    echo "== $1: tests left files in /dev/shm:"
    sed 's/^/   /' <<<"$left"
    while read -r name; do rm -rf "/dev/shm/${name:?}"; done <<<"$left"
    status=1
  fi
  return "$status"
}

# The leak check at the end of a process costs about half a second: the
# suites under CTest leave it to the shuffled runs, which run every test again
# in one process per binary and end each with the leak check. The quick loop,
# which has no shuffled runs, keeps it.
label=()
leaks=0
if [ "$quick" -eq 1 ]; then label=(-LE ui); leaks=1; fi
# Each suite writes its tests' times here (cmake/TestSuites.cmake).
rm -rf "$build/test-times"
ctest_status=0
env "${outside_env[@]}" ASAN_OPTIONS=detect_leaks=$leaks:abort_on_error=1 \
  ctest --test-dir "$build" --output-on-failure --timeout "$hang_seconds" -j "$jobs" "${label[@]}" ||
  ctest_status=1
check_outside ctest || ctest_status=1
# The slowest tests and those past the time budget are named (see
# ARCHITECTURE.md, "Test budget"); a report, never a verdict.
python3 scripts/test_budget.py "$build/test-times" || true
# Every test that skipped is named, with its reason, in the summary.
skipped="$(python3 scripts/test_skips.py "$build/test-times" || true)"
if [ "$ctest_status" -ne 0 ]; then phase ctest failed; else phase ctest; fi
if [ "$quick" -eq 1 ]; then rm -rf "$outside"; exit "$ctest_status"; fi

# The inputs that reach FFmpeg once more on a build without sanitizers, with
# glibc's heap checks: a write past our buffers from its uninstrumented code.
heap_status=0
heap_log="$(scripts/heap_replay.sh)" || heap_status=$?
echo "$heap_log"
check_outside heap || { [ "$heap_status" -ne 0 ] || heap_status=1; }
case "$heap_status" in
  0) heap_replay="runs"; phase heap ;;
  77) heap_replay="SKIPPED: $heap_log"; phase heap ;;
  *) heap_replay="FAILED"; phase heap failed ;;
esac

# Each test binary once more whole, its tests shuffled: a test that passes only
# after (or before) another leans on state left behind. The binaries share no
# files (every test makes its own folders), so they run side by side, the
# longest first. The seed changes from run to run and is printed with a
# failure; TESS_SHUFFLE_SEED runs the same order again.
seed="${TESS_SHUFFLE_SEED:-$(( (RANDOM << 15 | RANDOM) % 99999 + 1 ))}"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
echo "== every test binary whole, shuffled with seed $seed"
# The logs lie beside the tests' temporary folder, not in it.
logs="$(mktemp -d)"
export seed hang_seconds logs
shuffled_status=0
find "$build/tests" -type f -executable -name '*_test' -printf '%s %p\n' | sort -rn | cut -d' ' -f2- |
  env "${outside_env[@]}" xargs -P "$jobs" -I{} bash -c '
    binary="$1"
    log="$(mktemp -p "$logs")"
    if (cd "$(dirname "$binary")" && timeout "$hang_seconds" "./$(basename "$binary")" --gtest_shuffle \
          --gtest_random_seed="$seed" --gtest_brief=1 </dev/null >"$log" 2>&1); then
      echo "   ${binary#build/test/tests/}: passed"
    else
      cat "$log"
      echo "FAILED shuffled: ${binary#build/test/} with seed $seed" \
           "(again: TESS_SHUFFLE_SEED=$seed, or $binary --gtest_shuffle --gtest_random_seed=$seed)"
      rm -f "$log"; exit 1
    fi
    rm -f "$log"' _ {} || shuffled_status=1
rm -rf "$logs"
check_outside shuffled || shuffled_status=1
if [ "$shuffled_status" -ne 0 ]; then phase shuffled failed; else phase shuffled; fi

fuzz_status=0
if [ -x scripts/fuzz.sh ]; then scripts/fuzz.sh || fuzz_status=1; fi
check_outside fuzz || fuzz_status=1
if [ "$fuzz_status" -ne 0 ]; then phase fuzz failed; else phase fuzz; fi
rm -rf "$outside"
[ ${#failed[@]} -eq 0 ]
