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
# The script itself is held to the core, so every run it starts is, and the memory each run
# starts with is the program's own.
taskset -cp "${PLIVANE_BENCH_CPU:-0}" $$ >/dev/null

# jobs NAME PAGES IN: reverse and odd pages of IN against qpdf's.
jobs() {
  local mode range f
  for mode in reverse odd; do
    case $mode in
      reverse) range=z-1 f="${3%.pdf}_Reverse.pdf" ;;
      odd) range=1-z:odd f="${3%.pdf}_Odd.pdf" ;;
    esac
    compare qpdf "$3" --pages . "$range" -- "$WORK/qpdf_$mode.pdf" ::: bench_page_scale "$mode" "$3"
    qpdf --check "$f" >/dev/null
    row "$1" "$mode" "$2" - "$(size_ratio "$f" "$WORK/qpdf_$mode.pdf") of qpdf's"
  done
}

header qpdf
read -r -a counts <<<"${*:-1321}"
for n in "${counts[@]}"; do
  jobs manual "$n" "$(input manual "$n" "manual_$n")"
done
real=/usr/share/texlive/texmf-dist/doc/generic/pgf/pgfmanual.pdf
if [ -s "$real" ]; then
  cp "$real" "$WORK/run/pgfmanual.pdf"
  jobs pgfmanual "$(qpdf --show-npages "$real")" "$WORK/run/pgfmanual.pdf"
fi

echo
header copy
for n in "${counts[@]}"; do
  in=$(input walk "$n" "walk_$n")
  compare qpdf --deterministic-id --object-streams=disable "$in" "$WORK/copy.pdf" ::: bench_page_scale reverse "$in"
  qpdf --check "${in%.pdf}_Reverse.pdf" >/dev/null
  row walk reverse "$n" -
done
