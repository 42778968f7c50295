#!/usr/bin/env bash
# Builds bench_impose, then times a 2-up imposition through PdfEngine against a plain
# `qpdf in.pdf out.pdf` copy of the same input, for two document sizes, and prints the
# time ratio and the peak memory of both.
#   bench/run.sh [pages...]     (default: 1000 4000)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build bench_impose
BENCH="$BUILD_DIR/bench/bench_impose"

PAGES=("$@")
[ ${#PAGES[@]} -eq 0 ] && PAGES=(1000 4000)
printf "%7s  %9s %9s %6s  %11s %11s\n" pages qpdf_s engine_s ratio qpdf_MiB engine_MiB
copy_rows "%7d  %9.3f %9.3f %6.2f  %11.1f %11.1f" 1 "$BENCH" "$WORK/imposed.pdf" \
  "$BENCH" impose "$WORK/in.pdf" "$WORK/imposed.pdf"
