#!/usr/bin/env bash
# Builds bench_combine (and bench_impose for its input generator), then times the combine
# writers against qpdf doing the same in the same run, and prints the time ratio and the peak
# memory of both:
#   combine:    ten 100-page PDFs appended   vs  qpdf --empty --pages f1 ... f10 -- out.pdf
#   interleave: two 500-page PDFs interleaved vs  qpdf --empty --collate --pages a b -- out.pdf
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${PLIVANE_BENCH_BUILD_DIR:-build-bench}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" --target bench_combine bench_impose >/dev/null
BENCH="$BUILD_DIR/bench/bench_combine"
GEN="$BUILD_DIR/bench/bench_impose"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# Runs a command under /usr/bin/time -v; prints "<seconds> <peak KiB>".
measure() {
  /usr/bin/time -v "$@" >/dev/null 2>"$WORK/time.txt"
  local wall kib
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$WORK/time.txt")
  kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$WORK/time.txt")
  echo "$wall" | awk -F: -v kib="$kib" '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.3f %d\n", s, kib }'
}

report() {  # name pages qpdf_s qpdf_kib ours_s ours_kib
  awk -v name="$1" -v n="$2" -v qs="$3" -v qk="$4" -v es="$5" -v ek="$6" \
    'BEGIN { printf "%-11s %6d  %8.3f %8.3f %6.2f  %9.1f %9.1f %6.2f\n", name, n, qs, es, (qs > 0 ? es / qs : 0), qk / 1024, ek / 1024, (qk > 0 ? ek / qk : 0) }'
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
