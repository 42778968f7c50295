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
# both NAME COUNT: combine and interleave two copies of that input against qpdf.
both() {
  local a b
  a=$(input "$1" "$2")
  b=$(input "$1" "$2" "${1}_b")
  compare qpdf --empty --pages "$a" "$b" -- "$WORK/qpdf_combined.pdf" ::: bench_combine combine "$a" "$b"
  qpdf --check "${a%.pdf}_Combined.pdf" >/dev/null
  row "$1" combine2 "$2" -
  compare qpdf --empty --collate --pages "$a" "$b" -- "$WORK/qpdf_interleaved.pdf" ::: bench_combine interleave "$a" "$b"
  qpdf --check "${a%.pdf}_Combined.pdf" >/dev/null
  row "$1" interleave2 "$2" -
}
header qpdf
each_input both "${PAGES[@]}"
growth
