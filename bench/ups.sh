#!/usr/bin/env bash
# Builds bench_ups in Release and times the n-up writer (2-up on A3 and 16-up on an automatic
# sheet, cut marks and colour bar) against the copy of each corpus input (see lib.sh): time and
# peak-memory ratios, the bytes each sheet adds beyond its page (output size less the copy's,
# per sheet) and how time and memory grow with the page count.
#   bench/ups.sh [pages...]     (default: 1000 4000)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build bench_ups

PAGES=("$@")
[ ${#PAGES[@]} -eq 0 ] && PAGES=(1000 4000)
header
for n in "${PAGES[@]}"; do
  for name in "${INPUTS[@]}"; do
    in=$(input "$name" "$n")
    out="${in%.pdf}_ups.pdf"
    copy "$in"
    mem_ref "$in"
    for mode in 2up 16up; do
      compare "${COPY[@]}" ::: bench_ups "$mode" "$in"
      qpdf --check "$out" >/dev/null
      row "$name" "$mode" "$n" "$MEM_REF" \
        "$(awk -v d=$(($(stat -c %s "$out") - $(stat -c %s "$WORK/copy.pdf"))) -v n="$n" 'BEGIN { printf "%.0f bytes/sheet", d / n }')"
    done
  done
done
growth
