#!/usr/bin/env bash
# Builds bench_page_scale in Release, then times odd pages, reverse order and scaling to 50 %
# against the copy of each corpus input (see lib.sh), and prints the time and peak-memory
# ratios and the output's size against the copy's. Then the black-and-white / colour
# separation of each input against `pdftoppm -r 72` rendering every page of it (the size the
# grey test renders at), its peak against the same `--pages` copy. Then the separation of two
# pages of A4 and two of 200 in square (the colour of the second page in its last corner): its
# peak must not grow with the page size; and of a mixed document, whose pages it must sort right.
#   bench/page_scale.sh [pages...] (default: 1000)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build bench_page_scale

# modes NAME PAGES IN: one corpus input.
modes() {
  local mode f
  for mode in odd reverse scale50; do
    compare "${COPY[@]}" ::: bench_page_scale "$mode" "$3"
    case $mode in
      odd) f="${3%.pdf}_Odd.pdf" ;;
      reverse) f="${3%.pdf}_Reverse.pdf" ;;
      scale50) f="${3%.pdf}_scaled.pdf" ;;
    esac
    qpdf --check "$f" >/dev/null
    row "$1" "$mode" "$2" "$MEM_REF" "$(size_ratio "$f")"
  done
}
over_corpus modes "1000" "$@"

need_tool pdftoppm poppler-utils || { echo "pdftoppm is missing (Debian: poppler-utils)" >&2; exit 1; }
echo
header pdftoppm
# separate_vs_pdftoppm NAME COUNT: the separation against pdftoppm rendering every page.
separate_vs_pdftoppm() {
  local in
  in=$(input "$1" "$2")
  mem_ref "$in"
  mkdir -p "$WORK/ppm"
  compare pdftoppm -r 72 "$in" "$WORK/ppm/p" ::: bench_page_scale separate "$in"
  rm -rf "$WORK/ppm"
  for f in "${in%.pdf}"_Black.pdf "${in%.pdf}"_Color.pdf; do [ ! -e "$f" ] || qpdf --check "$f" >/dev/null; done
  row "$1" separate "$2" "$MEM_REF" "black $(qpdf --show-npages "${in%.pdf}_Black.pdf" 2>/dev/null || echo 0)"
}
read -r -a counts <<<"${*:-1000}"
each_input separate_vs_pdftoppm "${counts[@]}"

echo
header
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
