#!/usr/bin/env bash
# Builds bench_add_text in Release, then times "Page n of N" stamped with a gradient at 50 %
# opacity on every page against the copy of each corpus input (see lib.sh), and prints the time
# and peak-memory ratios and the output's size against the copy's.
#   bench/add_text.sh [pages...]     (default: 1000)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build bench_add_text

# stamp NAME PAGES IN: one corpus input.
stamp() {
  compare "${COPY[@]}" ::: bench_add_text stamp "$3"
  qpdf --check "${3%.pdf}_text.pdf" >/dev/null
  row "$1" stamp "$2" "$MEM_REF" "$(size_ratio "${3%.pdf}_text.pdf")"
}
over_corpus stamp "1000" "$@"
