#!/usr/bin/env bash
# Builds bench_split_join (and bench_impose for the input), then times splitting every page of
# a generated A4 document into 4 parts, and joining pairs of its pages side by side, each
# against a plain `qpdf in.pdf out.pdf` copy of the same input in the same run; prints the time
# ratios and the peak memory of each.
#   bench/split_join.sh [pages...]     (default: 1000)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build bench_impose bench_split_join
GEN="$BUILD_DIR/bench/bench_impose"
BENCH="$BUILD_DIR/bench/bench_split_join"

PAGES=("$@")
[ ${#PAGES[@]} -eq 0 ] && PAGES=(1000)
printf "%7s %5s  %9s %9s %6s  %9s %9s %6s\n" pages task qpdf_s ours_s ratio qpdf_MiB ours_MiB ratio
for n in "${PAGES[@]}"; do
  "$GEN" generate "$WORK/in.pdf" "$n"
  read -r qs qk < <(measure qpdf "$WORK/in.pdf" "$WORK/copy.pdf")
  for task in split join; do
    read -r es ek < <(measure "$BENCH" "$task" "$WORK/in.pdf")
    out="$WORK/in_$([ "$task" = split ] && echo split || echo joined).pdf"
    qpdf --check "$out" >/dev/null
    ratio_row "%s  %9.3f %9.3f %6.2f  %9.1f %9.1f %6.2f" "$(printf '%7d %5s' "$n" "$task")" "$qs" "$qk" "$es" "$ek"
  done
done
