#!/usr/bin/env bash
# Builds bench_impose, then times a 2-up imposition through PdfEngine (ImportPage and
# PlaceTemplateEx) against the copy of each corpus input (see lib.sh), and prints the time and
# peak-memory ratios and how both grow with the page count.
#   bench/run.sh [pages...]     (default: 1000 4000)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build bench_impose

PAGES=("$@")
[ ${#PAGES[@]} -eq 0 ] && PAGES=(1000 4000)
header
for n in "${PAGES[@]}"; do
  for name in "${INPUTS[@]}"; do
    in=$(input "$name" "$n")
    copy "$in"
    mem_ref "$in"
    compare "${COPY[@]}" ::: bench_impose impose "$in" "$WORK/imposed.pdf"
    qpdf --check "$WORK/imposed.pdf" >/dev/null
    row "$name" 2-up "$n" "$MEM_REF"
  done
done
growth
