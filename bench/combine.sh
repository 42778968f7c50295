#!/usr/bin/env bash
# Builds bench_combine (and bench_impose for its input generator), then times the combine
# writers against qpdf doing the same in the same run, and prints the time ratio and the peak
# memory of both:
#   combine:    ten 100-page PDFs appended   vs  qpdf --empty --pages f1 ... f10 -- out.pdf
#   interleave: two 500-page PDFs interleaved vs  qpdf --empty --collate --pages a b -- out.pdf
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build bench_combine bench_impose
BENCH="$BUILD_DIR/bench/bench_combine"
GEN="$BUILD_DIR/bench/bench_impose"

report() {  # name pages qpdf_s qpdf_kib ours_s ours_kib
  ratio_row "%s  %8.3f %8.3f %6.2f  %9.1f %9.1f %6.2f" "$(printf '%-11s %6d' "$1" "$2")" "${@:3}"
}

printf "%-11s %6s  %8s %8s %6s  %9s %9s %6s\n" operation pages qpdf_s ours_s ratio qpdf_MiB ours_MiB mem
TEN=()
for i in $(seq -w 1 10); do
  "$GEN" generate "$WORK/part$i.pdf" 100
  TEN+=("$WORK/part$i.pdf")
done
read -r qs qk < <(measure qpdf --empty --pages "${TEN[@]}" -- "$WORK/qpdf_combined.pdf")
read -r es ek < <(measure "$BENCH" combine "${TEN[@]}")
qpdf --check "$WORK/part01_Combined.pdf" >/dev/null
report combine 1000 "$qs" "$qk" "$es" "$ek"

"$GEN" generate "$WORK/a.pdf" 500
"$GEN" generate "$WORK/b.pdf" 500
read -r qs qk < <(measure qpdf --empty --collate --pages "$WORK/a.pdf" "$WORK/b.pdf" -- "$WORK/qpdf_interleaved.pdf")
read -r es ek < <(measure "$BENCH" interleave "$WORK/a.pdf" "$WORK/b.pdf")
qpdf --check "$WORK/a_Combined.pdf" >/dev/null
report interleave 1000 "$qs" "$qk" "$es" "$ek"
