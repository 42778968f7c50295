#!/usr/bin/env bash
# Builds bench_add_text in Release, then times "Page n of N" stamped with a gradient at 50 %
# opacity on every page against the copy of each corpus input (see lib.sh), and prints the time
# and peak-memory ratios.
#   bench/add_text.sh [pages...]     (default: 1000)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build bench_add_text

PAGES=("$@")
[ ${#PAGES[@]} -eq 0 ] && PAGES=(1000)
header
for n in "${PAGES[@]}"; do
  for name in "${INPUTS[@]}"; do
    in=$(input "$name" "$n")
    copy "$in"
    mem_ref "$in"
    compare "${COPY[@]}" ::: bench_add_text stamp "$in"
    qpdf --check "${in%.pdf}_text.pdf" >/dev/null
    row "$name" stamp "$n" "$MEM_REF"
  done
done
growth
