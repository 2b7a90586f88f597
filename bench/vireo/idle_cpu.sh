#!/usr/bin/env bash
# Idle CPU of Vireo with its port open and asynchronous reception on (its state after start-up),
# from /proc/<pid>/stat over a quiet period. Usage: bench/vireo/idle_cpu.sh [build] [seconds]
set -euo pipefail
build="${1:-build}"
seconds="${2:-20}"
dir="$(mktemp -d "${TMPDIR:-/tmp}/vireo-idle.XXXXXX")"
sim_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
"$build/src/sim/vireo/vireo-sim" --link com1 --port-dir "$dir" >/dev/null &
sim_pid=$!
for _ in $(seq 50); do [ -e "$dir/com1" ] && break; sleep 0.1; done
COMPORT_DIR="$dir" XDG_CONFIG_HOME="$dir/config" QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" \
  "$build/src/bench/Vireo" >/dev/null 2>&1 &
app_pid=$!
sleep 2
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
a=$(ticks "$app_pid"); s=$(ticks "$sim_pid")
sleep "$seconds"
b=$(ticks "$app_pid"); t=$(ticks "$sim_pid")
awk -v a="$a" -v b="$b" -v s="$s" -v t="$t" -v hz="$hz" -v sec="$seconds" 'BEGIN {
  printf "Vireo idle CPU over %d s: %.3f%% of a core (%d ticks)\n", sec, (b - a) * 100 / (hz * sec), b - a;
  printf "vireo-sim idle CPU:      %.3f%% of a core (%d ticks)\n", (t - s) * 100 / (hz * sec), t - s }'
