#!/usr/bin/env bash
# Builds bench_split_join in Release, then times splitting every page into 4 parts side by side,
# and joining pairs of pages side by side, against the copy of each corpus input (see lib.sh);
# and the split against `mutool poster -x 4 -y 1`, which only duplicates each page four times
# with new boxes (for comparison, not a target; mutool comes from Debian's mupdf-tools, installed
# when missing and run as root, else that row is left out).
#   bench/split_join.sh [pages...]     (default: 1000)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build bench_split_join
POSTER=0
need_tool mutool mupdf-tools && POSTER=1

# tasks NAME PAGES IN: one corpus input.
tasks() {
  local task
  for task in split join; do
    compare "${COPY[@]}" ::: bench_split_join "$task" "$3"
    qpdf --check "${3%.pdf}_$([ "$task" = split ] && echo split || echo joined).pdf" >/dev/null
    row "$1" "$task" "$2" "$MEM_REF"
  done
  if [ "$POSTER" = 1 ]; then
    compare mutool poster -x 4 -y 1 "$3" "$WORK/poster.pdf" ::: bench_split_join split "$3"
    row "$1" split/poster "$2" -
  fi
}
[ "$POSTER" = 1 ] || echo "mutool is missing: the split was not compared with mutool poster" >&2
over_corpus tasks "1000" "$@"
