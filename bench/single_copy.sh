#!/usr/bin/env bash
# Builds bench_single_copy in Release, then times a single-copy imposition (8 pages per side on
# an automatic sheet, duplex, cut and stack, Repeat Off, marks on) against the copy of each
# corpus input (see lib.sh), and prints the time and peak-memory ratios.
#   bench/single_copy.sh [pages...]     (default: 1000)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build bench_single_copy

PAGES=("$@")
[ ${#PAGES[@]} -eq 0 ] && PAGES=(1000)
header
for n in "${PAGES[@]}"; do
  for name in "${INPUTS[@]}"; do
    in=$(input "$name" "$n")
    copy "$in"
    mem_ref "$in"
    compare "${COPY[@]}" ::: bench_single_copy impose "$in"
    qpdf --check "${in%.pdf}_single.pdf" >/dev/null
    row "$name" single "$n" "$MEM_REF"
  done
done
growth
