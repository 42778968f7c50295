#!/usr/bin/env bash
# Builds bench_split_join (and bench_impose for the input), then times splitting every page of
# a generated A4 document into 4 parts, and joining pairs of its pages side by side, each
# against a plain `qpdf in.pdf out.pdf` copy of the same input in the same run; prints the time
# ratios and the peak memory of each.
#   bench/split_join.sh [pages...]     (default: 1000)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${PLIVANE_BENCH_BUILD_DIR:-build-bench}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" --target bench_impose bench_split_join >/dev/null
GEN="$BUILD_DIR/bench/bench_impose"
BENCH="$BUILD_DIR/bench/bench_split_join"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# Runs a command under /usr/bin/time -v; prints "<seconds> <peak KiB>".
measure() {
  /usr/bin/time -v "$@" >/dev/null 2>"$WORK/time.txt"
  local wall kib
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$WORK/time.txt")
  kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$WORK/time.txt")
  echo "$wall" | awk -F: -v kib="$kib" '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.3f %d\n", s, kib }'
}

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
    awk -v n="$n" -v t="$task" -v qs="$qs" -v es="$es" -v qk="$qk" -v ek="$ek" \
      'BEGIN { printf "%7d %5s  %9.3f %9.3f %6.2f  %9.1f %9.1f %6.2f\n", n, t, qs, es, (qs > 0 ? es / qs : 0), qk / 1024, ek / 1024, (qk > 0 ? ek / qk : 0) }'
  done
done
