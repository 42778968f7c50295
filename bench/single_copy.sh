#!/usr/bin/env bash
# Builds bench_single_copy in Release, then times a single-copy imposition (8 pages per side on
# an automatic sheet, duplex, cut and stack, Repeat Off, marks on) against a plain
# `qpdf in.pdf out.pdf` copy of the same input, and prints the time ratio and peak memory
# (best of PLIVANE_BENCH_RUNS runs each).
#   bench/single_copy.sh [pages...]     (default: 1008)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build bench_single_copy
BENCH="$BUILD_DIR/bench/bench_single_copy"

RUNS="${PLIVANE_BENCH_RUNS:-5}"

PAGES=("$@")
[ ${#PAGES[@]} -eq 0 ] && PAGES=(1008)
printf "%7s  %9s %9s %6s  %11s %11s %6s\n" pages qpdf_s single_s ratio qpdf_MiB single_MiB mem_x
copy_rows "%7d  %9.3f %9.3f %6.2f  %11.1f %11.1f %6.2f" "$RUNS" "$BENCH" "$WORK/in_single.pdf" \
  "$BENCH" impose "$WORK/in.pdf"
