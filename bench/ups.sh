#!/usr/bin/env bash
# Builds bench_ups in Release and times the n-up writer (2-up on A3 and 16-up on an automatic
# sheet, cut marks and colour bar) against a plain `qpdf in.pdf out.pdf` copy of the same
# generated A4 input, best of three runs each: time and peak-memory ratios, growth from the
# first to the last page count, and the bytes each sheet adds beyond its page (output size
# less the copy's, per sheet).
#   bench/ups.sh [pages...]     (default: 1000 4000)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build bench_ups bench_impose
BENCH="$BUILD_DIR/bench/bench_ups"
GEN="$BUILD_DIR/bench/bench_impose"

PAGES=("$@")
[ ${#PAGES[@]} -eq 0 ] && PAGES=(1000 4000)
printf "%6s %5s  %8s %8s %6s  %9s %9s %6s  %10s\n" mode pages qpdf_s ups_s ratio qpdf_MiB ups_MiB ratio bytes/sheet
declare -A FIRST
for n in "${PAGES[@]}"; do
  "$GEN" generate "$WORK/in.pdf" "$n"
  read -r qs qk < <(best_of 3 qpdf "$WORK/in.pdf" "$WORK/copy.pdf")
  copy_bytes=$(stat -c %s "$WORK/copy.pdf")
  for mode in 2up 16up; do
    read -r us uk < <(best_of 3 "$BENCH" "$mode" "$WORK/in.pdf")
    qpdf --check "$WORK/in_ups.pdf" >/dev/null
    out_bytes=$(stat -c %s "$WORK/in_ups.pdf")
    ratio_row "%s  %8.3f %8.3f %6.2f  %9.1f %9.1f %6.2f  %10.0f" "$(printf '%6s %5d' "$mode" "$n")" \
      "$qs" "$qk" "$us" "$uk" "$(awk -v d=$((out_bytes - copy_bytes)) -v n="$n" 'BEGIN { printf "%.3f", d / n }')"
    if [ -z "${FIRST[$mode]:-}" ]; then
      FIRST[$mode]="$n $us"
    else
      read -r n0 t0 <<<"${FIRST[$mode]}"
      awk -v m="$mode" -v n0="$n0" -v t0="$t0" -v n="$n" -v t="$us" \
        'BEGIN { printf "%6s time x%.2f for pages x%.2f\n", m, (t0 > 0 ? t / t0 : 0), n / n0 }'
    fi
  done
done
