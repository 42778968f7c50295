#!/usr/bin/env bash
# Builds bench_window in Release and times the window's own cost of a run: each corpus input
# (see lib.sh) dropped on the rotate and n-up windows against the same writer called alone.
# Runs under Qt's offscreen platform, then on an Xvfb display (Xvfb installed when missing and
# we are root) under the first window manager installed of openbox, fluxbox, icewm and twm.
#   bench/window.sh [pages...]     (default: 1000)
# Each row gives medians over PLIVANE_BENCH_RUNS rounds, CPU seconds of the run alone (taken
# inside the program, see bench_window.cpp); ratios are medians of the per-round ratios:
#   writer_s   the writer called alone, in the window's process
#   window_s   the file dropped on the shown window: the same writer, its progress shown and
#              the events it hands over handled
#   ratio      window / writer: the window's own cost
#   alone_s    the writer in a process that never paints, as the command-line programs
#   vs_alone   window / alone: also what a GUI process costs the engine
#   disp_s     CPU time of the X server and window manager during the window's run
#   w+disp     (window + display) / writer
# A round runs the window's process and the lone writer's, and the order turns every round,
# within the window's process as well.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build bench_window
BENCH="$BUILD_DIR/bench/bench_window"
export XDG_RUNTIME_DIR="$WORK/xdg"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The X server and window manager started here, stopped on exit.
DISPLAY_PIDS=()
stop_display() {
  local p
  for p in "${DISPLAY_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
}
trap 'stop_display; rm -rf "$WORK"' EXIT

# start_xvfb: starts Xvfb on a free display and a window manager on it; sets XDISPLAY and WM.
# False when Xvfb cannot be had or does not start.
start_xvfb() {
  local wm
  need_tool Xvfb xvfb || return 1
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
  DISPLAY_PIDS+=($!)
  for _ in $(seq 100); do
    [ -s "$WORK/display" ] && break
    sleep 0.1
  done
  if [ ! -s "$WORK/display" ]; then
    cat "$WORK/xvfb.log" >&2
    return 1
  fi
  XDISPLAY=":$(head -n 1 "$WORK/display")"
  WM=""
  for wm in openbox fluxbox icewm twm; do
    command -v "$wm" >/dev/null || continue
    DISPLAY=$XDISPLAY "$wm" >"$WORK/wm.log" 2>&1 &
    DISPLAY_PIDS+=($!)
    WM=$wm
    sleep 1  # lets it take over the display before the first window opens
    break
  done
}

# bench MODE ARG...: bench_window on the current platform, its figures left in $WORK/out;
# stops the benchmark when it fails.
bench() {
  if ! "${PLATFORM_ENV[@]}" "$BENCH" "$@" >"$WORK/out" 2>"$WORK/err"; then
    echo "failed: $BENCH $*" >&2
    cat "$WORK/err" >&2
    exit 1
  fi
}

# rounds PLATFORM INPUT TOOL PAGES IN: RUNS rounds of the tool on IN, then one row.
rounds() {
  local -a wr=() wi=() al=() di=() ratio=() vs=() wd=()
  local r a w d s
  for ((r = 0; r < RUNS; r++)); do
    if ((r % 2 == 0)); then
      bench pair "$3" "$5" window && read -r a _ w _ d <"$WORK/out"
      bench solo "$3" "$5" && read -r s _ <"$WORK/out"
    else
      bench solo "$3" "$5" && read -r s _ <"$WORK/out"
      bench pair "$3" "$5" writer && read -r a _ w _ d <"$WORK/out"
    fi
    wr+=("$a") wi+=("$w") al+=("$s") di+=("$d")
    ratio+=("$(awk -v w="$w" -v a="$a" 'BEGIN { print w / a }')")
    vs+=("$(awk -v w="$w" -v s="$s" 'BEGIN { print w / s }')")
    wd+=("$(awk -v w="$w" -v d="$d" -v a="$a" 'BEGIN { print (w + d) / a }')")
  done
  printf "%-14s %-9s %-6s %5d  %8.3f %8.3f %5.2f  %7.3f %8.2f  %6.3f %6.2f\n" "$1" "$2" "$3" "$4" \
    "$(median "${wr[@]}")" "$(median "${wi[@]}")" "$(median "${ratio[@]}")" \
    "$(median "${al[@]}")" "$(median "${vs[@]}")" "$(median "${di[@]}")" "$(median "${wd[@]}")"
}

# platform NAME: every tool on every input, on the current platform.
platform() {
  PLATFORM_NAME=$1
  each_input platform_input "${PAGES[@]}"
}

platform_input() {
  local in tool out
  in=$(input "$1" "$2")
  for tool in rotate 2up; do
    rounds "$PLATFORM_NAME" "$1" "$tool" "$2" "$in"
    case $tool in rotate) out="${in%.pdf}_rotated.pdf" ;; 2up) out="${in%.pdf}_ups.pdf" ;; esac
    qpdf --check "$out" >/dev/null
  done
}

PAGES=("$@")
[ ${#PAGES[@]} -eq 0 ] && PAGES=(1000)
printf "%-14s %-9s %-6s %5s  %8s %8s %5s  %7s %8s  %6s %6s\n" platform input tool pages \
  writer_s window_s ratio alone_s vs_alone disp_s w+disp
PLATFORM_ENV=(env QT_QPA_PLATFORM=offscreen)
platform offscreen
if start_xvfb; then
  PLATFORM_ENV=(env QT_QPA_PLATFORM=xcb DISPLAY="$XDISPLAY" PLIVANE_BENCH_DISPLAY_PIDS="${DISPLAY_PIDS[*]}")
  platform "xvfb${WM:++$WM}"
else
  echo "no Xvfb: the X server rows are left out" >&2
fi
