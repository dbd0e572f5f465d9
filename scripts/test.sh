#!/usr/bin/env bash
# Installs what is missing, builds everything once with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test (window tests offscreen).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESS_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g"
cmake --build build/test
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/test --output-on-failure --timeout 600 -j "$(nproc)"
# Each test binary once more whole, its tests shuffled and repeated: a test
# that passes only after (or before) another leans on state left behind.
while IFS= read -r binary; do
  echo "== ${binary#build/test/} shuffled, three times"
  (cd "$(dirname "$binary")" && timeout 1200 "./$(basename "$binary")" --gtest_shuffle --gtest_repeat=3 --gtest_brief=1 </dev/null)
done < <(find build/test/tests -type f -executable -name '*_test' | sort)
if [ -x scripts/fuzz.sh ]; then scripts/fuzz.sh; fi
