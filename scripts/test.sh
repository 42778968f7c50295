#!/usr/bin/env bash
# Installs what is missing, builds (warnings are errors), and runs every test (window tests
# offscreen). Every writer of the test files from other programs must be there
# (tests/writers/make_corpus.sh): a missing one fails the run instead of leaving its files out.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
PLIVANE_WERROR=ON bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
export PLIVANE_REQUIRE_WRITERS=1
cd "${PLIVANE_BUILD_DIR:-build}"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
