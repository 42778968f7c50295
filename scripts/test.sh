#!/usr/bin/env bash
# Installs what is missing, builds (warnings are errors), and runs every test (window tests
# offscreen).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
PLIVANE_WERROR=ON bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
cd "${PLIVANE_BUILD_DIR:-build}"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
