#!/bin/bash
# The terminal's GUI thread beside a plain serial terminal (cutecom, Qt 5), both receiving the
# same stream: numbered lines at the full rate of 460800 baud from the simulator's writer, which
# waits for a slow receiver as a line would. Reports each one's GUI thread CPU time, the lines it
# shows and the gaps in their numbers (lines lost at the receiver), and the load average.
#
#   bench/terminal/side_by_side.sh [seconds] [build folder]     (defaults: 30, build)
#
# Needs, for this measurement only (not for the build or CI): apt-get install cutecom qtbase5-dev
# (the second to build side_by_side_shim.cpp, which opens cutecom's port and measures it).
set -euo pipefail

seconds=${1:-30}
build=$(realpath "${2:-build}")
here=$(dirname "$(realpath "$0")")
sim="$build/src/sim/quillon-sim"
bench="$build/bench/terminal/bench_continuous_read"
for tool in cutecom pkg-config g++ "$sim" "$bench"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

work=$(mktemp -d)
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

g++ -O2 -fPIC -shared -o "$work/shim.so" "$here/side_by_side_shim.cpp" $(pkg-config --cflags --libs Qt5Widgets) -ldl

# Numbers seen in a text: lines shown, and the lines missing between the first and the last.
count_lines() {
  python3 - "$1" <<'PY'
import re, sys
numbers = [int(l, 16) for l in open(sys.argv[1], encoding="latin-1").read().split("\n") if re.fullmatch("[0-9A-F]{8}", l)]
lost = sum(b - a - 1 for a, b in zip(numbers, numbers[1:]) if b > a + 1)
print(f"{len(numbers)} lines shown ({numbers[0] if numbers else 0} to {numbers[-1] if numbers else 0}), {lost} lost between them")
PY
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

# The plain terminal on the simulator's line.
"$sim" --baud 460800 --stream --port-dir "$work/ports" --link com1 --exit-with-parent >"$work/sim.out" &
sim_pid=$!
for _ in $(seq 50); do [ -L "$work/ports/com1" ] && break; sleep 0.1; done
device=$(readlink "$work/ports/com1")
mkdir -p "$work/home/.config/CuteCom"
cat >"$work/home/.config/CuteCom/CuteCom5.conf" <<EOF
[sessions]
1\\BaudRate=460800
1\\DataBits=8
1\\Device=$device
1\\FlowControl=0
1\\OpenMode=3
1\\Parity=0
1\\StopBits=1
1\\name=Default
1\\showCtrlCharacters=false
1\\showTimestamp=false
size=1
EOF
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" QT_QPA_PLATFORM=offscreen \
  SIDE_BY_SIDE_SECONDS="$seconds" SIDE_BY_SIDE_OUT="$work/cutecom.txt" LD_PRELOAD="$work/shim.so" \
  cutecom >"$work/cutecom.log" 2>&1
kill "$sim_pid"
wait "$sim_pid" || true
sim_pid=
cpu=$(head -1 "$work/cutecom.txt")
echo "cutecom, $seconds s: GUI thread CPU $cpu s ($(awk -v c="$cpu" -v s="$seconds" 'BEGIN { printf "%.1f", 100 * c / s }')% of one core)"
echo "  $(grep 'stream lines sent' "$work/sim.out")"
echo "  $(count_lines "$work/cutecom.txt")"

# The terminal, same stream and duration (its own report: CPU, lines logged and lost, lateness).
echo "Quillon terminal (bench_continuous_read $seconds):"
QT_QPA_PLATFORM=offscreen "$bench" "$seconds" 2>/dev/null | sed 's/^/  /'

echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
