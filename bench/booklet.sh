#!/usr/bin/env bash
# Builds the booklet benchmark, then times a saddle-stitched booklet with creep and marks
# through the real writer against the copy of each corpus input (see lib.sh), and prints the
# time and peak-memory ratios.
#   bench/booklet.sh [pages...]     (default: 1000)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build bench_booklet

PAGES=("$@")
[ ${#PAGES[@]} -eq 0 ] && PAGES=(1000)
header
for n in "${PAGES[@]}"; do
  for name in "${INPUTS[@]}"; do
    in=$(input "$name" "$n")
    copy "$in"
    mem_ref "$in"
    compare "${COPY[@]}" ::: bench_booklet impose "$in" "$WORK/booklet.pdf"
    qpdf --check "$WORK/booklet.pdf" >/dev/null
    row "$name" booklet "$n" "$MEM_REF"
  done
done
growth
