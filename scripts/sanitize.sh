#!/usr/bin/env bash
# Builds every test under AddressSanitizer and UndefinedBehaviorSanitizer in its own build
# folder (build-sanitize/, or $PLIVANE_SANITIZE_DIR) and runs them all. Any finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${PLIVANE_SANITIZE_DIR:-build-sanitize}"
FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# No optimisation: the instrumented build is then quickest, and the tests run in a minute or two.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" \
  -DCMAKE_CXX_FLAGS="$FLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
# Only the tests: the programs and benchmarks are built by the normal build.
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target plivane_tests
export QT_QPA_PLATFORM=offscreen
# Leaks inside fontconfig, Qt and poppler's caches are theirs, not findings of ours.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$BUILD_DIR"
ctest --output-on-failure --parallel "$(nproc)" --timeout 900
