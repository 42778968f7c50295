#!/usr/bin/env bash
# Builds bench_impose, then times a 2-up imposition through PdfEngine against a plain
# `qpdf in.pdf out.pdf` copy of the same input, for two document sizes, and prints the
# time ratio and the peak memory of both.
#   bench/run.sh [pages...]     (default: 1000 4000)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${PLIVANE_BENCH_BUILD_DIR:-build-bench}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" --target bench_impose >/dev/null
BENCH="$BUILD_DIR/bench/bench_impose"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# Runs a command under /usr/bin/time -v; prints "<seconds> <peak KiB>".
measure() {
  /usr/bin/time -v "$@" >/dev/null 2>"$WORK/time.txt"
  local wall kib
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$WORK/time.txt")
  kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$WORK/time.txt")
  # h:mm:ss or m:ss.ss -> seconds
  echo "$wall" | awk -F: -v kib="$kib" '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.3f %d\n", s, kib }'
}

PAGES=("$@")
[ ${#PAGES[@]} -eq 0 ] && PAGES=(1000 4000)
printf "%7s  %9s %9s %6s  %11s %11s\n" pages qpdf_s engine_s ratio qpdf_MiB engine_MiB
for n in "${PAGES[@]}"; do
  "$BENCH" generate "$WORK/in.pdf" "$n"
  read -r qs qk < <(measure qpdf "$WORK/in.pdf" "$WORK/copy.pdf")
  read -r es ek < <(measure "$BENCH" impose "$WORK/in.pdf" "$WORK/imposed.pdf")
  qpdf --check "$WORK/imposed.pdf" >/dev/null
  awk -v n="$n" -v qs="$qs" -v es="$es" -v qk="$qk" -v ek="$ek" \
    'BEGIN { printf "%7d  %9.3f %9.3f %6.2f  %11.1f %11.1f\n", n, qs, es, (qs > 0 ? es / qs : 0), qk / 1024, ek / 1024 }'
done
