#!/usr/bin/env bash
# Configures and builds into build/ (or $PLIVANE_BUILD_DIR): the targets named as arguments,
# or everything.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${PLIVANE_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" --parallel "$(nproc)" ${1:+--target "$@"}
