#!/usr/bin/env bash
# Configures and builds into build/ (or $PLIVANE_BUILD_DIR): the targets named as arguments,
# or everything. PLIVANE_WERROR=ON or OFF sets whether warnings are errors; unset, the build
# folder keeps what it had (so run.sh after test.sh rebuilds nothing).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${PLIVANE_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  ${PLIVANE_WERROR:+-DPLIVANE_WERROR="$PLIVANE_WERROR"} >/dev/null
cmake --build "$BUILD_DIR" --parallel "$(nproc)" ${1:+--target "$@"}
