#!/usr/bin/env bash
# Builds the booklet benchmark, then times a saddle-stitched booklet with creep and marks
# through the real writer against the copy of each corpus input (see lib.sh), and prints the
# time and peak-memory ratios.
#   bench/booklet.sh [pages...]     (default: 1000)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build bench_booklet

# booklet NAME PAGES IN: one corpus input.
booklet() {
  compare "${COPY[@]}" ::: bench_booklet impose "$3" "$WORK/booklet.pdf"
  qpdf --check "$WORK/booklet.pdf" >/dev/null
  row "$1" booklet "$2" "$MEM_REF"
}
over_corpus booklet "1000" "$@"
