#!/usr/bin/env bash
# Builds Quillon and starts it with a simulated reader (a Gimlet 2 in binary mode) linked as com1
# in a temporary port directory. Press F5 in Quillon to open it. The simulator stops with Quillon.
# Extra arguments go to Quillon (for example a settings file).
# "run.sh vireo" starts Vireo instead, on the simulated bench reader (address 32, 9600 baud) at com1.
set -euo pipefail
program=quillon
if [ "${1:-}" = "vireo" ]; then
  program=vireo
  shift
fi
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
bash scripts/setup.sh
bash scripts/build.sh

portdir="$(mktemp -d "${TMPDIR:-/tmp}/quillon-ports.XXXXXX")"
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$portdir"
}
trap cleanup EXIT INT TERM

if [ "$program" = vireo ]; then
  "$build/src/sim/vireo/vireo-sim" --link com1 --port-dir "$portdir" --exit-with-parent &
else
  "$build/src/sim/quillon-sim" --family gimlet2 --protocol binary --link com1 --port-dir "$portdir" \
    --exit-with-parent &
fi
sim_pid=$!

# The programs open or list the ports when they start: wait for the simulator's link.
for _ in $(seq 50); do
  [ -e "$portdir/com1" ] && break
  sleep 0.1
done
if [ ! -e "$portdir/com1" ]; then
  echo "run.sh: the simulated reader did not start" >&2
  exit 1
fi

if [ "$program" = vireo ]; then
  # A configuration folder of its own, so a Seriale.cfg naming another port does not apply here.
  COMPORT_DIR="$portdir" XDG_CONFIG_HOME="$portdir/config" "$build/src/bench/Vireo" "$@"
else
  COMPORT_DIR="$portdir" "$build/src/app/Quillon" "$@"
fi
