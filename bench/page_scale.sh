#!/usr/bin/env bash
# Builds bench_page_scale in Release, then times odd pages, reverse order and scaling to 50 %
# of a generated A4 document against a plain `qpdf in.pdf out.pdf` copy of the same input, and
# the black-and-white / colour separation of a mixed document against `pdftoppm -r 72` over
# the same pages, each pair in the same run; prints time ratios and peak memory.
#   bench/page_scale.sh [pages] [mixed_pages]     (default: 1000 200)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${PLIVANE_BENCH_BUILD_DIR:-build-bench}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" --target bench_page_scale >/dev/null
BENCH="$BUILD_DIR/bench/bench_page_scale"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
PAGES="${1:-1000}"
MIXED="${2:-200}"

# Runs a command under /usr/bin/time -v; prints "<seconds> <peak KiB>".
measure_once() {
  /usr/bin/time -v "$@" >/dev/null 2>"$WORK/time.txt"
  local wall kib
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$WORK/time.txt")
  kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$WORK/time.txt")
  echo "$wall" | awk -F: -v kib="$kib" '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.3f %d\n", s, kib }'
}

# The best of RUNS runs (default 3), so that a busy machine disturbs the ratio less.
measure() {
  for _ in $(seq "${RUNS:-3}"); do measure_once "$@"; done | sort -n | head -1
}

row() {  # name base_s base_kib tool_s tool_kib
  awk -v n="$1" -v bs="$2" -v bk="$3" -v ts="$4" -v tk="$5" \
    'BEGIN { printf "%-10s %9.3f %9.3f %6.2f  %9.1f %9.1f %6.2f\n", n, bs, ts, (bs > 0 ? ts / bs : 0), bk / 1024, tk / 1024, (bk > 0 ? tk / bk : 0) }'
}

"$BENCH" generate "$WORK/in.pdf" "$PAGES"
"$BENCH" generate-mixed "$WORK/mixed.pdf" "$MIXED"
printf "%-10s %9s %9s %6s  %9s %9s %6s\n" run base_s tool_s ratio base_MiB tool_MiB mem
for mode in odd reverse scale50; do
  read -r qs qk < <(measure qpdf "$WORK/in.pdf" "$WORK/copy.pdf")
  read -r ts tk < <(measure "$BENCH" "$mode" "$WORK/in.pdf")
  row "$mode" "$qs" "$qk" "$ts" "$tk"
done
qpdf --check "$WORK/in_Odd.pdf" >/dev/null
qpdf --check "$WORK/in_Reverse.pdf" >/dev/null
qpdf --check "$WORK/in_scaled.pdf" >/dev/null

mkdir -p "$WORK/ppm"
read -r ps pk < <(measure pdftoppm -r 72 "$WORK/mixed.pdf" "$WORK/ppm/p")
read -r ts tk < <(measure "$BENCH" separate "$WORK/mixed.pdf")
row separate "$ps" "$pk" "$ts" "$tk"
echo "black pages: $(qpdf --show-npages "$WORK/mixed_Black.pdf"), colour pages: $(qpdf --show-npages "$WORK/mixed_Color.pdf") (expected $((MIXED / 2)) each)"
