#!/usr/bin/env bash
# Builds the fuzz targets with clang (address and undefined-behaviour checks) into build-fuzz/
# (or $FUZZ_BUILD_DIR) and runs each for SECONDS (default 60), one after the other. Stops at the
# first crash and names the input that reproduces it. Not part of the test run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build="${FUZZ_BUILD_DIR:-build-fuzz}"

# clang and its sanitizer runtime are needed here only, not by the normal build.
bash scripts/setup.sh clang libclang-rt-14-dev

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQUILLON_FUZZ=ON -DQUILLON_BUILD_GUI=OFF -DQUILLON_BUILD_TESTS=OFF -DQUILLON_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_targets -j"${JOBS:-2}"

targets=$(sed -n 's/^set(QUILLON_FUZZ_TARGETS \(.*\))$/\1/p' tests/fuzz/CMakeLists.txt)
work="$build/fuzz-work"
mkdir -p "$work"
for target in $targets; do
  corpus="$work/corpus-$target"
  mkdir -p "$corpus"
  artifacts="$work/$target-"
  echo "== $target: ${seconds} s"
  set +e
  "$build/tests/fuzz/$target" -max_total_time="$seconds" -max_len=3000 -print_final_stats=1 \
    -artifact_prefix="$artifacts" "$corpus" "tests/fuzz/corpus/$target" 2>"$work/$target.log"
  status=$?
  set -e
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "$work/$target.log" | sed "s/^/   /" || true
  if [ $status -ne 0 ]; then
    tail -n 40 "$work/$target.log"
    crash=$(ls -t "$artifacts"* 2>/dev/null | head -n 1 || true)
    echo "fuzz.sh: $target failed; reproduce with: $build/tests/fuzz/$target ${crash:-<see log>}" >&2
    exit 1
  fi
done
echo "fuzz.sh: every target ran ${seconds} s without a crash"
