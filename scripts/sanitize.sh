#!/usr/bin/env bash
# Builds the GUI-free programs and tests with the address and undefined-behaviour sanitizers into
# build-san/ (or $SAN_BUILD_DIR) and runs those tests.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${SAN_BUILD_DIR:-build-san}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_BUILD_GUI=OFF -DQUILLON_BUILD_BENCH=OFF \
  -DQUILLON_SANITIZE=ON >/dev/null
cmake --build "$build" -j"${JOBS:-2}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir "$build" -j"${JOBS:-2}" --output-on-failure --timeout 600
