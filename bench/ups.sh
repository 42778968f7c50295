#!/usr/bin/env bash
# Builds bench_ups in Release and times the n-up writer (2-up on A3 and 16-up on an automatic
# sheet, cut marks and colour bar) against a plain `qpdf in.pdf out.pdf` copy of the same
# generated A4 input, best of three runs each: time and peak-memory ratios, growth from the
# first to the last page count, and the bytes each sheet adds beyond its page (output size
# less the copy's, per sheet).
#   bench/ups.sh [pages...]     (default: 1000 4000)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${PLIVANE_BENCH_BUILD_DIR:-build-bench}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" --target bench_ups bench_impose >/dev/null
BENCH="$BUILD_DIR/bench/bench_ups"
GEN="$BUILD_DIR/bench/bench_impose"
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

# The best of three runs (the machine may be shared): "<seconds> <peak KiB>".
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
[ ${#PAGES[@]} -eq 0 ] && PAGES=(1000 4000)
printf "%6s %5s  %8s %8s %6s  %9s %9s %6s  %10s\n" mode pages qpdf_s ups_s ratio qpdf_MiB ups_MiB ratio bytes/sheet
declare -A FIRST
for n in "${PAGES[@]}"; do
  "$GEN" generate "$WORK/in.pdf" "$n"
  read -r qs qk < <(best qpdf "$WORK/in.pdf" "$WORK/copy.pdf")
  copy_bytes=$(stat -c %s "$WORK/copy.pdf")
  for mode in 2up 16up; do
    read -r us uk < <(best "$BENCH" "$mode" "$WORK/in.pdf")
    qpdf --check "$WORK/in_ups.pdf" >/dev/null
    out_bytes=$(stat -c %s "$WORK/in_ups.pdf")
    awk -v m="$mode" -v n="$n" -v qs="$qs" -v us="$us" -v qk="$qk" -v uk="$uk" -v ob="$out_bytes" -v cb="$copy_bytes" \
      'BEGIN { printf "%6s %5d  %8.3f %8.3f %6.2f  %9.1f %9.1f %6.2f  %10.0f\n", m, n, qs, us, (qs > 0 ? us / qs : 0), qk / 1024, uk / 1024, (qk > 0 ? uk / qk : 0), (ob - cb) / n }'
    if [ -z "${FIRST[$mode]:-}" ]; then
      FIRST[$mode]="$n $us"
    else
      read -r n0 t0 <<<"${FIRST[$mode]}"
      awk -v m="$mode" -v n0="$n0" -v t0="$t0" -v n="$n" -v t="$us" \
        'BEGIN { printf "%6s time x%.2f for pages x%.2f\n", m, (t0 > 0 ? t / t0 : 0), n / n0 }'
    fi
  done
done
