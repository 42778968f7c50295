#!/usr/bin/env bash
# Builds bench_impose, then times a 2-up imposition through PdfEngine (ImportPage and
# PlaceTemplateEx) against the copy of each corpus input (see lib.sh), and prints the time and
# peak-memory ratios and how both grow with the page count.
#   bench/run.sh [pages...]     (default: 1000 4000)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build bench_impose

# two_up NAME PAGES IN: one corpus input.
two_up() {
  compare "${COPY[@]}" ::: bench_impose impose "$3" "$WORK/imposed.pdf"
  qpdf --check "$WORK/imposed.pdf" >/dev/null
  row "$1" 2-up "$2" "$MEM_REF"
}
over_corpus two_up "1000 4000" "$@"
