#!/usr/bin/env bash
# Configures and builds everything into build/ (or $PLIVANE_BUILD_DIR); PLIVANE_WERROR=ON makes
# warnings errors.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${PLIVANE_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPLIVANE_WERROR="${PLIVANE_WERROR:-OFF}" >/dev/null
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
