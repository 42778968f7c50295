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

PAGES=("$@")
[ ${#PAGES[@]} -eq 0 ] && PAGES=(1000)
header
for n in "${PAGES[@]}"; do
  for name in "${INPUTS[@]}"; do
    in=$(input "$name" "$n")
    copy "$in"
    mem_ref "$in"
    for task in split join; do
      compare "${COPY[@]}" ::: bench_split_join "$task" "$in"
      qpdf --check "${in%.pdf}_$([ "$task" = split ] && echo split || echo joined).pdf" >/dev/null
      row "$name" "$task" "$n" "$MEM_REF"
    done
    if [ "$POSTER" = 1 ]; then
      compare mutool poster -x 4 -y 1 "$in" "$WORK/poster.pdf" ::: bench_split_join split "$in"
      row "$name" split/poster "$n" -
    fi
  done
done
[ "$POSTER" = 1 ] || echo "mutool is missing: the split was not compared with mutool poster" >&2
growth
