#!/usr/bin/env bash
# Builds bench_page_scale in Release, then times reverse order and odd pages of a manual shaped
# as PGF/TikZ writes one (bench_corpus manual: pages and pictures sharing one resource dictionary
# that lists the pictures themselves, so how deep a page draws is told only by its content)
# against qpdf doing the same job, both held to one core (taskset, from util-linux):
#   reverse: qpdf in.pdf --pages . z-1 -- out.pdf
#   odd:     qpdf in.pdf --pages . 1-z:odd -- out.pdf
# With Debian's texlive-pictures-doc installed, its pgfmanual.pdf is timed too.
# Then what reading the drawing costs, alone (bench_corpus walk: pages whose resources bound how
# deep they draw, and pages drawing one letterhead that lists itself): reverse order against a
# copy. Reading every page's content, or a stream once a page instead of once, shows there.
#   bench/manual.sh [pages...]     (default: 1321, the real manual's length)
# PLIVANE_BENCH_CPU picks the core (default 0).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build bench_page_scale
command -v taskset >/dev/null || { echo "taskset is missing (Debian: util-linux)" >&2; exit 1; }
CPU="${PLIVANE_BENCH_CPU:-0}"

# jobs NAME PAGES IN: reverse and odd pages of IN against qpdf's.
jobs() {
  local mode range f
  local -a ours before=()
  for mode in reverse odd; do
    case $mode in
      reverse) range=z-1 f="${3%.pdf}_Reverse.pdf" ;;
      odd) range=1-z:odd f="${3%.pdf}_Odd.pdf" ;;
    esac
    ours=(taskset -c "$CPU" "$BUILD_DIR/bench/bench_page_scale" "$mode" "$3")
    [ -n "$BEFORE" ] && before=(::: taskset -c "$CPU" "$BEFORE/bench/bench_page_scale" "$mode" "$3")
    paired taskset -c "$CPU" qpdf "$3" --pages . "$range" -- "$WORK/qpdf_$mode.pdf" ::: "${ours[@]}" "${before[@]}"
    "${ours[@]}" >/dev/null 2>&1
    qpdf --check "$f" >/dev/null
    row "$1" "$mode" "$2" - "size $(awk -v a="$(stat -c %s "$f")" -v b="$(stat -c %s "$WORK/qpdf_$mode.pdf")" \
      'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }') of qpdf's"
  done
}

header qpdf
read -r -a counts <<<"${*:-1321}"
for n in "${counts[@]}"; do
  in="$WORK/run/manual_$n.pdf"
  [ -s "$CORPUS_DIR/manual_$n.pdf" ] || "$BUILD_DIR/bench/bench_corpus" manual "$CORPUS_DIR/manual_$n.pdf" "$n"
  cp "$CORPUS_DIR/manual_$n.pdf" "$in"
  jobs manual "$n" "$in"
done
real=/usr/share/texlive/texmf-dist/doc/generic/pgf/pgfmanual.pdf
if [ -s "$real" ]; then
  cp "$real" "$WORK/run/pgfmanual.pdf"
  jobs pgfmanual "$(qpdf --show-npages "$real")" "$WORK/run/pgfmanual.pdf"
fi

echo
header copy
for n in "${counts[@]}"; do
  in="$WORK/run/walk_$n.pdf"
  [ -s "$CORPUS_DIR/walk_$n.pdf" ] || "$BUILD_DIR/bench/bench_corpus" walk "$CORPUS_DIR/walk_$n.pdf" "$n"
  cp "$CORPUS_DIR/walk_$n.pdf" "$in"
  before=()
  [ -n "$BEFORE" ] && before=(::: taskset -c "$CPU" "$BEFORE/bench/bench_page_scale" reverse "$in")
  paired taskset -c "$CPU" qpdf --deterministic-id --object-streams=disable "$in" "$WORK/copy.pdf" ::: \
    taskset -c "$CPU" "$BUILD_DIR/bench/bench_page_scale" reverse "$in" "${before[@]}"
  qpdf --check "${in%.pdf}_Reverse.pdf" >/dev/null
  row walk reverse "$n" -
done
