#!/usr/bin/env bash
# Builds bench_split_join in Release, then times splitting every page into 4 parts side by side,
# and joining pairs of pages side by side, against the copy of each corpus input (see lib.sh);
# and the split against `mutool poster -x 4 -y 1`, which duplicates each page four times with
# new boxes (its rows "split/poster": CPU and net peak against mutool's; mutool comes from
# Debian's mupdf-tools, installed when missing and run as root, else those rows are left out).
# Last, the start-up every run pays: the benchmark program printing its usage against
# `qpdf --version` (CPU and whole peak).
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

# ---- Start-up ---------------------------------------------------------------------------------
# What every run costs before it reads its input: bench_split_join with no arguments (it prints
# its usage and exits 2) against `qpdf --version`, in 4 x RUNS alternating pairs (each run takes
# a few milliseconds); whole peaks, not net of a start-up.

# usage_run COMMAND...: "<CPU seconds> <peak KiB>" of COMMAND, whatever its exit status.
usage_run() {
  local TIMEFORMAT='%3U %3S'
  { time /usr/bin/time -f %M -o "$WORK/peak" "$@" >/dev/null 2>&1; } 2>"$WORK/cpu" || true
  echo "$(awk '{ printf "%.3f", $1 + $2 }' "$WORK/cpu") $(tail -n 1 "$WORK/peak")"
}

startup_row() {
  local -a cmds=("qpdf --version" "$BUILD_DIR/bench/bench_split_join")
  [ -n "$BEFORE" ] && cmds+=("$BEFORE/bench/bench_split_join")
  local -a s0=() s1=() s2=() k0=() k1=() ratio=() gain=()
  local r j i n=${#cmds[@]} res cpu kib
  for ((r = 0; r < 4 * RUNS; r++)); do
    for ((j = 0; j < n; j++)); do
      i=$(((j + r) % n))
      # shellcheck disable=SC2086
      res=$(usage_run ${cmds[i]})
      read -r cpu kib <<<"$res"
      case $i in 0) s0+=("$cpu"); k0+=("$kib") ;; 1) s1+=("$cpu"); k1+=("$kib") ;; 2) s2+=("$cpu") ;; esac
    done
    ratio+=("$(awk -v a="${s1[r]}" -v b="${s0[r]}" 'BEGIN { print (b > 0 ? a / b : 0) }')")
    [ "$n" -eq 3 ] && gain+=("$(awk -v a="${s1[r]}" -v b="${s2[r]}" 'BEGIN { print (b > 0 ? a / b : 0) }')")
  done
  printf "%-11s %-11s %5s  %8.3f %8.3f %5.2f" start-up usage - "$(median "${s0[@]}")" "$(median "${s1[@]}")" \
    "$(median "${ratio[@]}")"
  [ -n "$BEFORE" ] && printf "  %8.3f %6.2f" "$(median "${s2[@]}")" "$(median "${gain[@]}")"
  awk -v a="$(median "${k0[@]}")" -v b="$(median "${k1[@]}")" \
    'BEGIN { printf "  %8.1f %8.1f %5.2f  (whole peaks)\n", a / 1024, b / 1024, (a > 0 ? b / a : 0) }'
}
echo
header qpdf
startup_row
