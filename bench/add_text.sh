#!/usr/bin/env bash
# Builds bench_add_text in Release, then times "Page n of N" stamped with a gradient at 50 %
# opacity on every page against a plain `qpdf in.pdf out.pdf` copy of the same input, and
# prints the time ratio and the peak memory of both.
#   bench/add_text.sh [pages...]     (default: 1000)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build bench_add_text
BENCH="$BUILD_DIR/bench/bench_add_text"

PAGES=("$@")
[ ${#PAGES[@]} -eq 0 ] && PAGES=(1000)
printf "%7s  %9s %9s %6s  %11s %11s %6s\n" pages qpdf_s stamp_s ratio qpdf_MiB stamp_MiB mratio
copy_rows "%7d  %9.3f %9.3f %6.2f  %11.1f %11.1f %6.2f" 1 "$BENCH" "$WORK/in_text.pdf" "$BENCH" stamp "$WORK/in.pdf"
