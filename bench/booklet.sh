#!/usr/bin/env bash
# Builds the booklet benchmark, then times a saddle-stitched booklet with creep and marks
# through the real writer against a plain `qpdf in.pdf out.pdf` copy of the same input, and
# prints the time ratio and the peak memory of both, best of three runs each (the machine may
# be shared).
#   bench/booklet.sh [pages...]     (default: 1000)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${PLIVANE_BENCH_BUILD_DIR:-build-bench}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" --target bench_impose bench_booklet >/dev/null
GEN="$BUILD_DIR/bench/bench_impose"
BENCH="$BUILD_DIR/bench/bench_booklet"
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

best() {
  local s k bs="" bk=""
  for _ in 1 2 3; do
    read -r s k < <(measure "$@")
    if [ -z "$bs" ] || awk -v a="$s" -v b="$bs" 'BEGIN { exit !(a < b) }'; then bs=$s; fi
    if [ -z "$bk" ] || [ "$k" -lt "$bk" ]; then bk=$k; fi
  done
  echo "$bs $bk"
}

PAGES=("$@")
[ ${#PAGES[@]} -eq 0 ] && PAGES=(1000)
printf "%7s  %9s %9s %6s  %11s %11s %6s\n" pages qpdf_s booklet_s ratio qpdf_MiB booklet_MiB mem
for n in "${PAGES[@]}"; do
  "$GEN" generate "$WORK/in.pdf" "$n"
  read -r qs qk < <(best qpdf "$WORK/in.pdf" "$WORK/copy.pdf")
  read -r es ek < <(best "$BENCH" impose "$WORK/in.pdf" "$WORK/booklet.pdf")
  qpdf --check "$WORK/booklet.pdf" >/dev/null
  awk -v n="$n" -v qs="$qs" -v es="$es" -v qk="$qk" -v ek="$ek" \
    'BEGIN { printf "%7d  %9.3f %9.3f %6.2f  %11.1f %11.1f %6.2f\n", n, qs, es, (qs > 0 ? es / qs : 0), qk / 1024, ek / 1024, (qk > 0 ? ek / qk : 0) }'
done
