#!/usr/bin/env bash
# Builds every test under AddressSanitizer and UndefinedBehaviorSanitizer in its own build
# folder (build-sanitize/, or $PLIVANE_SANITIZE_DIR) and runs them all. Any finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${PLIVANE_SANITIZE_DIR:-build-sanitize}"
FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# No optimisation: the instrumented build is then quickest, and the tests run in a few minutes;
# a test case may take five times as long as in the normal build (a case of the damaged-file
# table runs one tool over a part of the damaged files; its bound on each run counts the run's
# processor time, which leaves room for the sanitizers).
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPLIVANE_JEMALLOC=OFF -DPLIVANE_WERROR=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" \
  -DCMAKE_CXX_FLAGS="$FLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DPLIVANE_TEST_TIMEOUT=600 >/dev/null
# Only the tests: the programs and benchmarks are built by the normal build.
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target plivane_tests
export QT_QPA_PLATFORM=offscreen
# Leaks are findings; what the libraries themselves lose is listed in scripts/lsan.supp.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$BUILD_DIR"
# Each test case has its own time limit (PLIVANE_TEST_TIMEOUT in tests/CMakeLists.txt).
ctest --output-on-failure --parallel "$(nproc)"
