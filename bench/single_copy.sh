#!/usr/bin/env bash
# Builds bench_single_copy in Release, then times a single-copy imposition (8 pages per side on
# an automatic sheet, duplex, cut and stack, Repeat Off, marks on) against a plain
# `qpdf in.pdf out.pdf` copy of the same input, and prints the time ratio and peak memory
# (best of PLIVANE_BENCH_RUNS runs each).
#   bench/single_copy.sh [pages...]     (default: 1008)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${PLIVANE_BENCH_BUILD_DIR:-build-bench}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" --target bench_single_copy >/dev/null
BENCH="$BUILD_DIR/bench/bench_single_copy"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# Runs a command under /usr/bin/time -v; prints "<seconds> <peak KiB>".
measure_once() {
  /usr/bin/time -v "$@" >/dev/null 2>"$WORK/time.txt"
  local wall kib
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$WORK/time.txt")
  kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$WORK/time.txt")
  echo "$wall" | awk -F: -v kib="$kib" '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.3f %d\n", s, kib }'
}

# The best of RUNS runs (default 5): a shared machine's load only ever adds time.
RUNS="${PLIVANE_BENCH_RUNS:-5}"
measure() {
  local best="" s k
  for ((r = 0; r < RUNS; r++)); do
    read -r s k < <(measure_once "$@")
    if [ -z "$best" ] || awk -v a="$s" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then best="$s $k"; fi
  done
  echo "$best"
}

PAGES=("$@")
[ ${#PAGES[@]} -eq 0 ] && PAGES=(1008)
printf "%7s  %9s %9s %6s  %11s %11s %6s\n" pages qpdf_s single_s ratio qpdf_MiB single_MiB mem_x
for n in "${PAGES[@]}"; do
  "$BENCH" generate "$WORK/in.pdf" "$n"
  read -r qs qk < <(measure qpdf "$WORK/in.pdf" "$WORK/copy.pdf")
  read -r es ek < <(measure "$BENCH" impose "$WORK/in.pdf")
  qpdf --check "$WORK/in_single.pdf" >/dev/null
  awk -v n="$n" -v qs="$qs" -v es="$es" -v qk="$qk" -v ek="$ek" \
    'BEGIN { printf "%7d  %9.3f %9.3f %6.2f  %11.1f %11.1f %6.2f\n", n, qs, es, (qs > 0 ? es / qs : 0), qk / 1024, ek / 1024, (qk > 0 ? ek / qk : 0) }'
done
