#!/usr/bin/env bash
# Builds the booklet benchmark, then times a saddle-stitched booklet with creep and marks
# through the real writer against a plain `qpdf in.pdf out.pdf` copy of the same input, and
# prints the time ratio and the peak memory of both, best of three runs each (the machine may
# be shared).
#   bench/booklet.sh [pages...]     (default: 1000)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build bench_impose bench_booklet
GEN="$BUILD_DIR/bench/bench_impose"
BENCH="$BUILD_DIR/bench/bench_booklet"

PAGES=("$@")
[ ${#PAGES[@]} -eq 0 ] && PAGES=(1000)
printf "%7s  %9s %9s %6s  %11s %11s %6s\n" pages qpdf_s booklet_s ratio qpdf_MiB booklet_MiB mem
copy_rows "%7d  %9.3f %9.3f %6.2f  %11.1f %11.1f %6.2f" 3 "$GEN" "$WORK/booklet.pdf" \
  "$BENCH" impose "$WORK/in.pdf" "$WORK/booklet.pdf"
