#!/usr/bin/env bash
# Builds bench_combine in Release, then times the combine writers on two copies of each corpus
# input (see lib.sh) against qpdf doing the same, and prints the time and peak-memory ratios
# (ours also merges bookmarks, destinations, page labels and form fields):
#   combine:    the two files appended     vs  qpdf --empty --pages a b -- out.pdf
#   interleave: their pages interleaved    vs  qpdf --empty --collate --pages a b -- out.pdf
#   bench/combine.sh [pages...]     (default: 1000, pages per file; see lib.sh for the inputs
#                                    of fixed length)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build bench_combine

PAGES=("$@")
[ ${#PAGES[@]} -eq 0 ] && PAGES=(1000)
header qpdf
first=1
for p in "${PAGES[@]}"; do
  runs_at "$p" "$first"
  first=0
  for pair in "${RUNS_AT[@]}"; do
    read -r name n <<<"$pair"
    a=$(input "$name" "$n")
    b=$(input "$name" "$n" "${name}_b")
    compare qpdf --empty --pages "$a" "$b" -- "$WORK/qpdf_combined.pdf" ::: bench_combine combine "$a" "$b"
    qpdf --check "${a%.pdf}_Combined.pdf" >/dev/null
    row "$name" combine2 "$n" -
    compare qpdf --empty --collate --pages "$a" "$b" -- "$WORK/qpdf_interleaved.pdf" ::: bench_combine interleave "$a" "$b"
    qpdf --check "${a%.pdf}_Combined.pdf" >/dev/null
    row "$name" interleave2 "$n" -
  done
done
growth
