#!/usr/bin/env bash
# Builds the tests of the work that runs on a second thread with
# ThreadSanitizer and runs them: the AVI jobs on their worker (directly, through
# RunAviJob, and waiting in the progress dialog), the MPEG coders, the video
# decoder, the progress record the worker shares with the dialog, and the
# FIFO of each CD track that libburn's writing thread pulls from. A build of
# its own in build/tsan, optimised a little, without the address sanitizer
# (the two cannot share a program). Any race reported fails the run.
# Arguments are passed to each test binary (e.g. --gtest_repeat=3); TSAN_JOBS
# sets the parallel compiles (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESS_SANITIZE=OFF \
  -DTESS_BENCH=OFF -DTESS_GUI=ON -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g" \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_C_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build build/tsan -j "${TSAN_JOBS:-4}" --target model_test platform_msg_test platform_mpeg_test \
  platform_video_test shell_ui_test platform_cd_test
export QT_QPA_PLATFORM=offscreen
# halt_on_error: the first race ends its binary with a failure.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 exitcode=66 suppressions=$PWD/scripts/tsan.supp"
run() {
  local binary=$1 filter=$2
  shift 2
  echo "== ${binary#build/tsan/} ($filter)"
  (cd "$(dirname "$binary")" && "./$(basename "$binary")" --gtest_filter="$filter" --gtest_brief=1 "$@" </dev/null)
}
status=0
run build/tsan/tests/model/model_test \
  'AviAudio*:AviCopy.*:AviJobs.*:AviVideo.*:AviExtract.*:ObjectColour.*:MpegFile.*' "$@" || status=1
run build/tsan/tests/platform/msg/platform_msg_test 'ProgressState.*' "$@" || status=1
run build/tsan/tests/platform/mpeg/platform_mpeg_test '*' "$@" || status=1
run build/tsan/tests/platform/video/platform_video_test '*' "$@" || status=1
run build/tsan/tests/shell/ui/shell_ui_test 'ProgressDialog.*' "$@" || status=1
run build/tsan/tests/platform/cd/platform_cd_test 'TrackFifo.*:BurnRecorder.*' "$@" || status=1
[ $status -eq 0 ] && echo "ThreadSanitizer: no races reported" || echo "ThreadSanitizer: failures above"
exit $status
