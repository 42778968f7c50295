#!/usr/bin/env bash
# Builds bench_page_scale in Release, then times odd pages, reverse order, scaling to 50 % and
# the black-and-white / colour separation against the copy of each corpus input (see lib.sh),
# and prints the time and peak-memory ratios. Then the separation of two pages of A4 and two
# of 200 in square (the colour of the second page in its last corner): its peak must not grow
# with the page size; and of a mixed document, whose pages it must sort right.
#   bench/page_scale.sh [pages...] (default: 1000)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build bench_page_scale

# modes NAME PAGES IN: one corpus input.
modes() {
  local mode f
  for mode in odd reverse scale50 separate; do
    compare "${COPY[@]}" ::: bench_page_scale "$mode" "$3"
    case $mode in
      odd) qpdf --check "${3%.pdf}_Odd.pdf" >/dev/null ;;
      reverse) qpdf --check "${3%.pdf}_Reverse.pdf" >/dev/null ;;
      scale50) qpdf --check "${3%.pdf}_scaled.pdf" >/dev/null ;;
      separate) for f in "${3%.pdf}"_Black.pdf "${3%.pdf}"_Color.pdf; do [ ! -e "$f" ] || qpdf --check "$f" >/dev/null; done ;;
    esac
    row "$1" "$mode" "$2" "$MEM_REF"
  done
}
over_corpus modes "1000" "$@"

for side in 595.28 14400; do
  in="$WORK/run/big_$side.pdf"
  "$BUILD_DIR/bench/bench_corpus" big "$in" 2 "$side"
  copy "$in"
  mem_ref "$in"
  compare "${COPY[@]}" ::: bench_page_scale separate "$in"
  row "${side}pt" separate 2 "$MEM_REF"
  [ "$(qpdf --show-npages "${in%.pdf}_Color.pdf")" = 1 ] || echo "the colour page of $side pt was not found" >&2
done

mixed="$WORK/run/mixed.pdf"
"$BUILD_DIR/bench/bench_page_scale" generate-mixed "$mixed" 200
"$BUILD_DIR/bench/bench_page_scale" separate "$mixed" >/dev/null
echo "mixed: black pages $(qpdf --show-npages "$WORK/run/mixed_Black.pdf"), colour pages $(qpdf --show-npages "$WORK/run/mixed_Color.pdf") (expected 100 each)"
