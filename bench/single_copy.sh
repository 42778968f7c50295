#!/usr/bin/env bash
# Builds bench_single_copy in Release, then times a single-copy imposition (8 pages per side on
# an automatic sheet, duplex, cut and stack, Repeat Off, marks on) against the copy of each
# corpus input (see lib.sh), and prints the time and peak-memory ratios.
#   bench/single_copy.sh [pages...]     (default: 1000)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build bench_single_copy

# single NAME PAGES IN: one corpus input.
single() {
  compare "${COPY[@]}" ::: bench_single_copy impose "$3"
  qpdf --check "${3%.pdf}_single.pdf" >/dev/null
  row "$1" single "$2" "$MEM_REF"
}
over_corpus single "1000" "$@"
