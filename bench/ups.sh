#!/usr/bin/env bash
# Builds bench_ups in Release and times the n-up writer (2-up on A3 and 16-up on an automatic
# sheet, cut marks and colour bar) against the copy of each corpus input (see lib.sh): time and
# peak-memory ratios, the bytes each sheet adds beyond its page (output size less the copy's,
# per sheet) and how time and memory grow with the page count.
#   bench/ups.sh [pages...]     (default: 1000 4000)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build bench_ups

# modes NAME PAGES IN: one corpus input.
modes() {
  local mode
  local out="${3%.pdf}_ups.pdf"
  for mode in 2up 16up; do
    compare "${COPY[@]}" ::: bench_ups "$mode" "$3"
    qpdf --check "$out" >/dev/null
    row "$1" "$mode" "$2" "$MEM_REF" \
      "$(awk -v d=$(($(stat -c %s "$out") - $(stat -c %s "$WORK/copy.pdf"))) -v n="$2" 'BEGIN { printf "%.0f bytes/sheet", d / n }')"
  done
}
over_corpus modes "1000 4000" "$@"
