#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs, or the packages named as arguments, where
# they are missing. Safe to run again.
set -euo pipefail
packages=(build-essential cmake pkg-config git qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev
          libgtest-dev libgmock-dev googletest libbenchmark-dev
          wireshark-common)  # text2pcap, for the test that imports the exchange trace
[ $# -eq 0 ] || packages=("$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "${missing[@]}"
fi
