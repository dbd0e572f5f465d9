#!/usr/bin/env bash
# Installs what is missing, builds the program (optimised) and starts it.
# Arguments are passed to the program (files to open).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESS_TESTS=OFF -DTESS_BENCH=OFF
cmake --build build/release --target tessaroven
exec build/release/shell/ui/program/tessaroven "$@"
