#!/usr/bin/env bash
# Installs what is missing, builds what it starts (the program, the uninstaller and the
# renderer module; scripts/test.sh builds the tests too), and starts Plivane.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh plivane plivane-uninstall plivane_render plivane_fonts
exec "${PLIVANE_BUILD_DIR:-build}/plivane" "$@"
