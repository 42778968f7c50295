# Sourced by every bench/*.sh after `set -euo pipefail`: moves to the repository, sets BUILD_DIR
# and a scratch WORK folder (removed on exit), and gives the measuring and reporting helpers.
cd "$(dirname "${BASH_SOURCE[0]}")/.."
BUILD_DIR="${PLIVANE_BENCH_BUILD_DIR:-build-bench}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# bench_build TARGET...: builds the benchmark programs in Release.
bench_build() {
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD_DIR" --target "$@" >/dev/null
}

# Runs a command under /usr/bin/time -v; prints "<seconds> <peak KiB>".
measure() {
  /usr/bin/time -v "$@" >/dev/null 2>"$WORK/time.txt"
  local wall kib
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$WORK/time.txt")
  kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$WORK/time.txt")
  # h:mm:ss or m:ss.ss -> seconds
  echo "$wall" | awk -F: -v kib="$kib" '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.3f %d\n", s, kib }'
}

# best_of RUNS COMMAND...: the lowest time and the lowest peak of RUNS runs, "<seconds> <peak KiB>";
# a shared machine's load only ever adds to either.
best_of() {
  local runs=$1 s k bs="" bk=""
  shift
  for ((r = 0; r < runs; r++)); do
    read -r s k < <(measure "$@")
    if [ -z "$bs" ] || awk -v a="$s" -v b="$bs" 'BEGIN { exit !(a < b) }'; then bs=$s; fi
    if [ -z "$bk" ] || [ "$k" -lt "$bk" ]; then bk=$k; fi
  done
  echo "$bs $bk"
}

# ratio_row FORMAT LABEL BASE_S BASE_KIB OURS_S OURS_KIB [EXTRA]: prints one row with FORMAT
# applied to the label, both times, their ratio, both peaks in MiB, their ratio and EXTRA.
ratio_row() {
  awk -v f="$1" -v l="$2" -v bs="$3" -v bk="$4" -v ts="$5" -v tk="$6" -v x="${7:-}" \
    'BEGIN { printf f "\n", l, bs, ts, (bs > 0 ? ts / bs : 0), bk / 1024, tk / 1024, (bk > 0 ? tk / bk : 0), x }'
}

# copy_rows FORMAT RUNS GEN OUT COMMAND...: for each page count in PAGES, writes $WORK/in.pdf with
# `GEN generate`, times a plain `qpdf in.pdf copy.pdf` and COMMAND (best of RUNS each), checks
# OUT with qpdf and prints the ratio_row labelled with the page count.
copy_rows() {
  local format=$1 runs=$2 gen=$3 out=$4 n qs qk es ek
  shift 4
  for n in "${PAGES[@]}"; do
    "$gen" generate "$WORK/in.pdf" "$n"
    read -r qs qk < <(best_of "$runs" qpdf "$WORK/in.pdf" "$WORK/copy.pdf")
    read -r es ek < <(best_of "$runs" "$@")
    qpdf --check "$out" >/dev/null
    ratio_row "$format" "$n" "$qs" "$qk" "$es" "$ek"
  done
}
