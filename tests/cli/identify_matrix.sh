#!/usr/bin/env bash
# Identifies every simulated family, in both protocols, at every probe baud rate, with both
# probes. Slow (several minutes): run by hand, not part of the test run.
# Usage: tests/cli/identify_matrix.sh [build-dir]
set -u
build="${1:-build}"
dir=$(mktemp -d)
export COMPORT_DIR="$dir"
declare -A code=([sorrel014]=1 [sorrel015]=2 [sorrel1]=8 [corvid1]=6 [gimlet20]=4 [gimlet2]=7
                 [tamsin1]=5 [halyard0]=0 [halyard1]=5 [quern]=3 [bootloader]=0)
pass=0; fail=0
for family in "${!code[@]}"; do
  for protocol in ascii binary; do
    for baud in 9600 115200 460800 57600 19200 38400 230400; do
      for probe in "" "--fast"; do
        "$build/src/sim/quillon-sim" --family "$family" --protocol "$protocol" --baud "$baud" \
          --link com1 --port-dir "$dir" >/dev/null &
        sim=$!
        for _ in $(seq 50); do [ -e "$dir/com1" ] && break; sleep 0.02; done
        out=$("$build/src/cli/quillon-cli" --timeout 100 $probe identify 2>&1)
        proto=$([ "$protocol" = ascii ] && echo ASCII || echo Binary)
        if grep -qx "Family: ${code[$family]}" <<<"$out" && grep -qx "Baud rate: $baud" <<<"$out" &&
           grep -qx "Protocol: $proto" <<<"$out" && ! grep -q "Reader: Unknown" <<<"$out"; then
          pass=$((pass + 1))
        else
          fail=$((fail + 1)); echo "FAIL $family $protocol $baud $probe: $(tr '\n' '|' <<<"$out")"
        fi
        kill $sim; wait $sim 2>/dev/null
      done
    done
  done
done
rm -rf "$dir"
echo "identified $pass, failed $fail"
[ "$fail" -eq 0 ]
