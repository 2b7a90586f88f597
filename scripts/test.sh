#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (in parallel, GUI tests offscreen).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${BUILD_DIR:-build}" -j"${JOBS:-2}" --output-on-failure --timeout 300
