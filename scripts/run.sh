#!/usr/bin/env bash
# Installs what is missing, builds, and starts Plivane.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
exec "${PLIVANE_BUILD_DIR:-build}/plivane" "$@"
