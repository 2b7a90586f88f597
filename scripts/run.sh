#!/usr/bin/env bash
# Builds Quillon and starts it with a simulated reader (a Gimlet 2 in binary mode) linked as com1
# in a temporary port directory. Press F5 in Quillon to open it. The simulator stops with Quillon.
# Extra arguments go to Quillon (for example a settings file).
set -euo pipefail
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

"$build/src/sim/quillon-sim" --family gimlet2 --protocol binary --link com1 --port-dir "$portdir" \
  --exit-with-parent &
sim_pid=$!

# Quillon lists the ports when it starts: wait for the simulator's link.
for _ in $(seq 50); do
  [ -e "$portdir/com1" ] && break
  sleep 0.1
done
if [ ! -e "$portdir/com1" ]; then
  echo "run.sh: the simulated reader did not start" >&2
  exit 1
fi

COMPORT_DIR="$portdir" "$build/src/app/Quillon" "$@"
