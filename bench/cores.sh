#!/usr/bin/env bash
# Builds the booklet, page and split benchmarks in Release, then times the booklet, reverse
# order and the split into four of the vector-heavy input (see lib.sh) on a few cores, each
# against the qpdf copy on the same cores: the content check decodes on every core it may use,
# so the wall-clock time is what the operator waits. Prints, per core count and run, the medians
# of wall-clock and CPU time (user + sys) of both and the medians of the per-pair ratios (and
# against an earlier build when PLIVANE_BENCH_BEFORE is set).
#   bench/cores.sh [cores...]     (default: 4 2)
# The runs are held to the first cores the machine has (taskset -c 0-<n-1>, from util-linux);
# PLIVANE_BENCH_CPU_FROM moves that range up (on a shared machine, to cores others leave idle).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build bench_booklet bench_page_scale bench_split_join
command -v taskset >/dev/null || { echo "taskset is missing (Debian: util-linux)" >&2; exit 1; }
CPU_FROM="${PLIVANE_BENCH_CPU_FROM:-0}"

# on_cores N COMMAND...: runs it held to N cores, its output discarded; sets W_S (wall-clock s)
# and C_S (CPU s). A command that fails stops the benchmark with its messages.
on_cores() {
  local n=$1 TIMEFORMAT='%3R %3U %3S'
  shift
  if ! { time taskset -c "$CPU_FROM-$((CPU_FROM + n - 1))" "$@" >/dev/null 2>"$WORK/err"; } 2>"$WORK/times"; then
    echo "failed: $*" >&2
    cat "$WORK/err" >&2
    exit 1
  fi
  read -r W_S C_S <<<"$(awk '{ printf "%.3f %.3f", $1, $2 + $3 }' "$WORK/times")"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { print (b > 0 ? a / b : 0) }'; }

# cores_paired N REF... ::: OURS... [::: BEFORE...]: RUNS rounds, the order turning every round;
# prints one row of medians: times of the reference and ours, ours over the reference per pair
# (wall-clock and CPU), and ours over the earlier build per pair when given.
cores_paired() {
  local n=$1 part=0 arg r i j k
  shift
  local -a c0=() c1=() c2=() w0=() w1=() w2=() s0=() s1=() s2=() wr=() sr=() wg=() sg=()
  for arg in "$@"; do
    if [ "$arg" = ":::" ]; then part=$((part + 1)); continue; fi
    case $part in 0) c0+=("$arg") ;; 1) c1+=("$arg") ;; 2) c2+=("$arg") ;; esac
  done
  k=$((part + 1))
  for ((r = 0; r < RUNS; r++)); do
    for ((j = 0; j < k; j++)); do
      i=$(((j + r) % k))
      case $i in
        0) on_cores "$n" "${c0[@]}"; w0+=("$W_S"); s0+=("$C_S") ;;
        1) on_cores "$n" "${c1[@]}"; w1+=("$W_S"); s1+=("$C_S") ;;
        2) on_cores "$n" "${c2[@]}"; w2+=("$W_S"); s2+=("$C_S") ;;
      esac
    done
    wr+=("$(ratio "${w1[r]}" "${w0[r]}")")
    sr+=("$(ratio "${s1[r]}" "${s0[r]}")")
    if [ "$k" -eq 3 ]; then
      wg+=("$(ratio "${w1[r]}" "${w2[r]}")")
      sg+=("$(ratio "${s1[r]}" "${s2[r]}")")
    fi
  done
  printf "%8.3f %8.3f %5.2f  %8.3f %8.3f %5.2f" "$(median "${w0[@]}")" "$(median "${w1[@]}")" "$(median "${wr[@]}")" \
    "$(median "${s0[@]}")" "$(median "${s1[@]}")" "$(median "${sr[@]}")"
  if [ "$k" -eq 3 ]; then
    printf "  %8.3f %5.2f  %8.3f %5.2f" "$(median "${w2[@]}")" "$(median "${wg[@]}")" "$(median "${s2[@]}")" \
      "$(median "${sg[@]}")"
  fi
  printf "\n"
}

in=$(input vectorheavy "$(fixed_pages vectorheavy)")
copy "$in"
printf "%-5s %-8s  %8s %8s %5s  %8s %8s %5s" cores run copy_wall ours_wall ratio copy_cpu ours_cpu ratio
[ -n "$BEFORE" ] && printf "  %8s %5s  %8s %5s" bef_wall gain bef_cpu gain
printf "\n"
read -r -a counts <<<"${*:-4 2}"
for n in "${counts[@]}"; do
  for run in booklet reverse split; do
    case $run in
      booklet) args=(bench_booklet impose "$in" "$WORK/booklet.pdf") ;;
      reverse) args=(bench_page_scale reverse "$in") ;;
      split) args=(bench_split_join split "$in") ;;
    esac
    printf "%-5s %-8s  " "$n" "$run"
    if [ -n "$BEFORE" ]; then
      cores_paired "$n" "${COPY[@]}" ::: "$BUILD_DIR/bench/${args[0]}" "${args[@]:1}" ::: "$BEFORE/bench/${args[0]}" \
        "${args[@]:1}"
      # Our output is the one checked.
      "$BUILD_DIR/bench/${args[0]}" "${args[@]:1}" >/dev/null
    else
      cores_paired "$n" "${COPY[@]}" ::: "$BUILD_DIR/bench/${args[0]}" "${args[@]:1}"
    fi
    case $run in
      booklet) qpdf --check "$WORK/booklet.pdf" >/dev/null ;;
      reverse) qpdf --check "${in%.pdf}_Reverse.pdf" >/dev/null ;;
      split) qpdf --check "${in%.pdf}_split.pdf" >/dev/null ;;
    esac
  done
done
