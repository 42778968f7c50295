#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (window tests offscreen).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
cd "${PLIVANE_BUILD_DIR:-build}"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
