#!/usr/bin/env bash
# Builds bench_page_scale in Release, then times odd pages, reverse order and scaling to 50 %
# of a generated A4 document against a plain `qpdf in.pdf out.pdf` copy of the same input, and
# the black-and-white / colour separation of a mixed document against `pdftoppm -r 72` over
# the same pages, each pair in the same run; prints time ratios and peak memory.
#   bench/page_scale.sh [pages] [mixed_pages]     (default: 1000 200)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build bench_page_scale
BENCH="$BUILD_DIR/bench/bench_page_scale"
PAGES="${1:-1000}"
MIXED="${2:-200}"

RUNS="${RUNS:-3}"
row() { ratio_row "%-10s %9.3f %9.3f %6.2f  %9.1f %9.1f %6.2f" "$@"; }

"$BENCH" generate "$WORK/in.pdf" "$PAGES"
"$BENCH" generate-mixed "$WORK/mixed.pdf" "$MIXED"
printf "%-10s %9s %9s %6s  %9s %9s %6s\n" run base_s tool_s ratio base_MiB tool_MiB mem
for mode in odd reverse scale50; do
  read -r qs qk < <(best_of "$RUNS" qpdf "$WORK/in.pdf" "$WORK/copy.pdf")
  read -r ts tk < <(best_of "$RUNS" "$BENCH" "$mode" "$WORK/in.pdf")
  row "$mode" "$qs" "$qk" "$ts" "$tk"
done
qpdf --check "$WORK/in_Odd.pdf" >/dev/null
qpdf --check "$WORK/in_Reverse.pdf" >/dev/null
qpdf --check "$WORK/in_scaled.pdf" >/dev/null

mkdir -p "$WORK/ppm"
read -r ps pk < <(best_of "$RUNS" pdftoppm -r 72 "$WORK/mixed.pdf" "$WORK/ppm/p")
read -r ts tk < <(best_of "$RUNS" "$BENCH" separate "$WORK/mixed.pdf")
row separate "$ps" "$pk" "$ts" "$tk"
echo "black pages: $(qpdf --show-npages "$WORK/mixed_Black.pdf"), colour pages: $(qpdf --show-npages "$WORK/mixed_Color.pdf") (expected $((MIXED / 2)) each)"
