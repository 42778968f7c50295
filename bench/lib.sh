# Sourced by every bench/*.sh after `set -euo pipefail`: moves to the repository, sets BUILD_DIR
# and a scratch WORK folder (removed on exit), makes the input corpus and gives the measuring
# and reporting helpers.
#
# The corpus (every script runs on each input; PLIVANE_BENCH_INPUTS picks some):
#   vector     vector lines and boxes, one resource dictionary shared by every page
#   text       text in an embedded TrueType subset and a JPEG on every page, each page with its
#              own resources; page labels, bookmarks, links and a form field
#   objstm     the text file rewritten with object streams and a cross-reference stream
#   resources  vector pages with resources of their own and four content streams each
#   ghostscript  a job written by Ghostscript's pdfwrite: text in two embedded Type 1 subsets,
#              a rule, a curve and a tint box on every page, a small colour image on every tenth;
#              stream lengths as objects of their own, as Ghostscript writes them
# and three whose shape fixes their length (the page-count argument does not scale them: they
# run once, at the first count asked for, and their rows give their own page count):
#   vectorheavy  200 A4 pages of maps, 5,000 line segments and 1,000 curves each, Flate
#   book         528 pages of text in three embedded fonts, 1,048 named destinations in a name
#                tree, bookmarks and links by name, object streams and a cross-reference stream
#   photos       300 pages, each with its own 1.2 megapixel JPEG and a caption
#
# Times are CPU time (user + sys) of the whole program, the median of PLIVANE_BENCH_RUNS
# (default 5) paired runs that alternate which of the pair goes first; the ratio is the median
# of the per-pair ratios, so load that comes and goes on a shared machine falls on both sides.
# Peaks are the maximum resident set, net of the program's own start-up peak.
#
# Environment:
#   PLIVANE_BENCH_BUILD_DIR  the Release build folder (default build-bench)
#   PLIVANE_BENCH_RUNS       paired runs per measurement (default 5)
#   PLIVANE_BENCH_INPUTS     corpus inputs to run (default all: "vector text objstm resources
#                            ghostscript vectorheavy book photos")
#   PLIVANE_BENCH_CORPUS     a folder that keeps the generated inputs between runs
#   PLIVANE_BENCH_BEFORE     the build folder of an earlier version: its benchmark programs run
#                            in the same pairs, and ours against them is printed too
cd "$(dirname "${BASH_SOURCE[0]}")/.."
BUILD_DIR="${PLIVANE_BENCH_BUILD_DIR:-build-bench}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
RUNS="${PLIVANE_BENCH_RUNS:-5}"
BEFORE="${PLIVANE_BENCH_BEFORE:-}"
CORPUS_DIR="${PLIVANE_BENCH_CORPUS:-$WORK/corpus}"
read -r -a INPUTS <<<"${PLIVANE_BENCH_INPUTS:-vector text objstm resources ghostscript vectorheavy book photos}"
mkdir -p "$WORK/run" "$CORPUS_DIR"

# bench_build TARGET...: builds the benchmark programs (and the corpus generators) in Release.
bench_build() {
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD_DIR" --target bench_corpus bench_impose "$@" >/dev/null
}

# need_tool COMMAND PACKAGE: installs the Debian package when the command is missing and we
# are root; false when the command is still missing.
need_tool() {
  command -v "$1" >/dev/null && return 0
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$2" >/dev/null
  fi
  command -v "$1" >/dev/null
}

# fixed_pages NAME: the page count of an input whose shape fixes it; empty for the others.
fixed_pages() {
  case $1 in
    vectorheavy) echo 200 ;;
    book) echo 528 ;;
    photos) echo 300 ;;
  esac
}

# ghostscript_ps PAGES: PostScript of a PAGES-page job (the corpus input "ghostscript"); the
# pages are a loop in the program, so the file stays small at any count.
ghostscript_ps() {
  cat <<PS
%!PS
/body /NimbusRoman-Regular findfont 10 scalefont def
/head /NimbusSans-Bold findfont 16 scalefont def
/img 144 string def
1 1 $1 { /n exch def
  head setfont 0 setgray 56 790 moveto (Section ) show n 10 string cvs show
  body setfont
  0 1 44 { /l exch def 56 760 l 15 mul sub moveto
    (The proof goes to press after the colour check; each sheet is folded, trimmed and bound.) show } for
  0.8 0.1 0.1 setrgbcolor 2 setlinewidth 56 60 moveto 300 60 lineto 320 90 360 20 540 60 curveto stroke
  0 0.4 0.7 0.1 setcmykcolor 400 70 120 20 rectfill
  n 10 mod 1 eq {
    % A picture of its own each time, big enough that pdfwrite keeps it out of line.
    0 1 143 { dup 3 mul n add 255 and img 3 1 roll put } for
    gsave 360 520 translate 180 120 scale 48 48 8 [48 0 0 48 0 0] { img } false 3 colorimage grestore
  } if
  showpage
} for
PS
}

# corpus NAME PAGES: the path of that corpus file, generated on first use (PAGES is ignored for
# the inputs of fixed length). Besides the inputs above it makes bench_corpus's manual and walk,
# which bench/manual.sh asks for by name.
corpus() {
  local name=$1 n=$2 f="$CORPUS_DIR/$1_$2.pdf"
  [ -n "$(fixed_pages "$name")" ] && f="$CORPUS_DIR/$1.pdf"
  if [ ! -s "$f" ]; then
    case $name in
      vector) "$BUILD_DIR/bench/bench_impose" generate "$f.part" "$n" ;;
      text | resources | manual | walk) "$BUILD_DIR/bench/bench_corpus" "$name" "$f.part" "$n" ;;
      objstm) qpdf --deterministic-id --object-streams=generate "$(corpus text "$n")" "$f.part" ;;
      ghostscript)
        need_tool gs ghostscript || { echo "Ghostscript (gs) is needed for the ghostscript input" >&2; return 1; }
        ghostscript_ps "$n" >"$f.ps"
        gs -q -dSAFER -dBATCH -dNOPAUSE -dAutoRotatePages=/None -sDEVICE=pdfwrite -sPAPERSIZE=a4 -o "$f.part" "$f.ps" >&2
        rm -f "$f.ps"
        ;;
      vectorheavy | book | photos) "$BUILD_DIR/bench/bench_corpus" "$name" "$f.part" ;;
      *) echo "unknown corpus input $name" >&2; return 1 ;;
    esac
    mv "$f.part" "$f"
  fi
  echo "$f"
}

# runs_at PAGES FIRST: sets RUNS_AT to the "NAME COUNT" pairs to run when PAGES pages are asked
# for: every input at PAGES, and those of fixed length at their own count when FIRST is 1 (the
# first count asked for) only.
runs_at() {
  local name fixed
  RUNS_AT=()
  for name in "${INPUTS[@]}"; do
    fixed=$(fixed_pages "$name")
    if [ -z "$fixed" ]; then
      RUNS_AT+=("$name $1")
    elif [ "$2" = 1 ]; then
      RUNS_AT+=("$name $fixed")
    fi
  done
}

# input NAME PAGES [AS]: the corpus file under a name of its own in the scratch folder (the
# writers put their outputs beside their input); AS defaults to NAME.
input() {
  local src f="$WORK/run/${3:-$1}.pdf"
  src=$(corpus "$1" "$2")
  rm -f "$f"
  ln "$src" "$f" 2>/dev/null || cp "$src" "$f"
  echo "$f"
}

# measure COMMAND...: runs it, its output discarded; prints "<CPU seconds> <peak KiB>". A
# command that fails stops the benchmark with its messages.
measure() {
  local TIMEFORMAT='%3U %3S'
  if ! { time /usr/bin/time -f %M -o "$WORK/peak" "$@" >/dev/null 2>"$WORK/err"; } 2>"$WORK/cpu"; then
    echo "failed: $*" >&2
    cat "$WORK/err" >&2
    return 1
  fi
  echo "$(awk '{ printf "%.3f", $1 + $2 }' "$WORK/cpu") $(tail -n 1 "$WORK/peak")"
}

# startup PROGRAM: sets START_KIB to the lowest peak KiB of three runs of PROGRAM that start
# and stop at once (qpdf and mutool: their version; ours: the usage message), the part of every
# peak that no input causes. Kept per program.
declare -A STARTUP
startup() {
  local k best=""
  local -a cmd
  case $(basename "$1") in
    qpdf) cmd=(qpdf --version) ;;
    mutool) cmd=(mutool -v) ;;
    *) cmd=("$1") ;;
  esac
  if [ -z "${STARTUP[$1]:-}" ]; then
    for _ in 1 2 3; do
      /usr/bin/time -f %M -o "$WORK/peak" "${cmd[@]}" >/dev/null 2>&1 || true
      k=$(tail -n 1 "$WORK/peak")
      if [ -z "$best" ] || [ "$k" -lt "$best" ]; then best=$k; fi
    done
    STARTUP[$1]=$best
  fi
  START_KIB=${STARTUP[$1]}
}

median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2) }'; }

# run_one COMMAND...: measures it; sets R_S (CPU s) and R_KIB (net peak KiB). Stops the
# benchmark when the command fails.
run_one() {
  local res
  res=$(measure "$@") || exit 1
  read -r R_S R_KIB <<<"$res"
  startup "$1"
  R_KIB=$((R_KIB - START_KIB))
}

# mem_ref IN: sets MEM_REF to the net peak KiB of `qpdf --empty --pages IN 1-z -- out`, the
# memory reference for a tool writing IN's pages (lowest of two runs: peaks hardly vary).
mem_ref() {
  run_one qpdf --empty --pages "$1" 1-z -- "$WORK/mem_ref.pdf"
  MEM_REF=$R_KIB
  run_one qpdf --empty --pages "$1" 1-z -- "$WORK/mem_ref.pdf"
  [ "$R_KIB" -lt "$MEM_REF" ] && MEM_REF=$R_KIB
  return 0
}

# COPY IN: the time reference, a copy written the way our engine writes: without object streams,
# or keeping them when IN has them (use as "${COPY[@]}" after `copy IN`).
copy() {
  local streams=disable
  # grep reads to the end: stopping at the first match would fail the pipe under pipefail.
  if qpdf --show-xref "$1" 2>/dev/null | grep ': compressed' >/dev/null; then streams=preserve; fi
  COPY=(qpdf --deterministic-id --object-streams=$streams "$1" "$WORK/copy.pdf")
}

# size_ratio OUT [REF]: "size " and OUT's size against REF's (default: the copy's, from the last
# `copy` run), for a row's EXTRA.
size_ratio() {
  awk -v a="$(stat -c %s "$1")" -v b="$(stat -c %s "${2:-$WORK/copy.pdf}")" 'BEGIN { printf "size %.2f", (b > 0 ? a / b : 0) }'
}

# paired REF... ::: OURS... [::: BEFORE...]: RUNS rounds of each command, the order turning
# every round. Sets P_REF, P_OURS, P_BEFORE (median CPU s), P_RATIO (median of OURS/REF per
# round), P_GAIN (median of OURS/BEFORE per round), P_REF_KIB, P_OURS_KIB (median net peaks).
paired() {
  local -a ref_s=() ours_s=() before_s=() ref_k=() ours_k=() ratio=() gain=()
  local part=0 arg n r i j
  local -a c0=() c1=() c2=()
  for arg in "$@"; do
    if [ "$arg" = ":::" ]; then part=$((part + 1)); continue; fi
    case $part in 0) c0+=("$arg") ;; 1) c1+=("$arg") ;; 2) c2+=("$arg") ;; esac
  done
  n=$((part + 1))
  for ((r = 0; r < RUNS; r++)); do
    for ((j = 0; j < n; j++)); do
      i=$(((j + r) % n))
      case $i in
        0) run_one "${c0[@]}"; ref_s+=("$R_S"); ref_k+=("$R_KIB") ;;
        1) run_one "${c1[@]}"; ours_s+=("$R_S"); ours_k+=("$R_KIB") ;;
        2) run_one "${c2[@]}"; before_s+=("$R_S") ;;
      esac
    done
    ratio+=("$(awk -v a="${ours_s[r]}" -v b="${ref_s[r]}" 'BEGIN { print (b > 0 ? a / b : 0) }')")
    if [ "$n" -eq 3 ]; then gain+=("$(awk -v a="${ours_s[r]}" -v b="${before_s[r]}" 'BEGIN { print (b > 0 ? a / b : 0) }')"); fi
  done
  P_REF=$(median "${ref_s[@]}")
  P_OURS=$(median "${ours_s[@]}")
  P_RATIO=$(median "${ratio[@]}")
  P_REF_KIB=$(median "${ref_k[@]}")
  P_OURS_KIB=$(median "${ours_k[@]}")
  P_BEFORE="" P_GAIN=""
  if [ "$n" -eq 3 ]; then
    P_BEFORE=$(median "${before_s[@]}")
    P_GAIN=$(median "${gain[@]}")
  fi
}

# header [REF_NAME]: the column titles of the rows `row` prints.
header() {
  printf "%-11s %-11s %5s  %8s %8s %5s" input run pages "${1:-copy}_s" ours_s ratio
  [ -n "$BEFORE" ] && printf "  %8s %6s" before_s gain
  printf "  %8s %8s %5s\n" ref_MiB ours_MiB mem
}

# row INPUT RUN PAGES MEM_REF_KIB [EXTRA]: prints the last `paired` as one row: its CPU times and
# ratio, ours against the earlier version when there is one, and the net peaks of the memory
# reference (the time reference's own when MEM_REF_KIB is "-") and ours with their ratio, then
# EXTRA.
# Remembers our time and peak for `growth`.
declare -A GROWTH
row() {
  local mref=$4
  [ "$mref" = "-" ] && mref=$P_REF_KIB
  printf "%-11s %-11s %5d  %8.3f %8.3f %5.2f" "$1" "$2" "$3" "$P_REF" "$P_OURS" "$P_RATIO"
  [ -n "$BEFORE" ] && printf "  %8.3f %6.2f" "$P_BEFORE" "$P_GAIN"
  awk -v a="$mref" -v b="$P_OURS_KIB" -v x="${5:-}" \
    'BEGIN { printf "  %8.1f %8.1f %5.2f%s\n", a / 1024, b / 1024, (a > 0 ? b / a : 0), (x == "" ? "" : "  " x) }'
  GROWTH["$1 $2"]+="$3 $P_OURS $P_OURS_KIB "
}

# growth: for every row measured at more than one page count, how CPU time and net peak grew
# from the first count to the last, against the growth in pages (1.00 is linear).
growth() {
  local key
  for key in "${!GROWTH[@]}"; do
    # shellcheck disable=SC2086
    set -- ${GROWTH[$key]}
    [ $# -lt 6 ] && continue
    awk -v k="$key" -v n0="$1" -v t0="$2" -v m0="$3" -v n1="${@: -3:1}" -v t1="${@: -2:1}" -v m1="${@: -1}" \
      'BEGIN { f = n1 / n0; printf "growth %-22s pages x%.0f: CPU x%.2f (%.2f of linear), peak x%.2f (%.2f of linear)\n",
               k, f, t1 / t0, t1 / t0 / f, (m0 > 0 ? m1 / m0 : 0), (m0 > 0 ? m1 / m0 / f : 0) }'
  done | sort
}

# compare REF... ::: PROGRAM ARG...: `paired` of the reference command against our benchmark
# PROGRAM (and the earlier version's, when there is one). Our output is the one left on disk
# afterwards, for the caller to check.
compare() {
  local prog
  local -a ref=() ours=()
  while [ "$1" != ":::" ]; do ref+=("$1"); shift; done
  shift
  prog=$1
  shift
  ours=("$BUILD_DIR/bench/$prog" "$@")
  if [ -n "$BEFORE" ]; then
    paired "${ref[@]}" ::: "${ours[@]}" ::: "$BEFORE/bench/$prog" "$@"
    "${ours[@]}" >/dev/null 2>&1
  else
    paired "${ref[@]}" ::: "${ours[@]}"
  fi
}

# each_input FUNCTION PAGES...: calls FUNCTION NAME COUNT for every page count given and corpus
# input (see runs_at: the inputs of fixed length run once, at the first count).
each_input() {
  local fn=$1 n first=1 pair name count
  shift
  for n in "$@"; do
    runs_at "$n" "$first"
    first=0
    for pair in "${RUNS_AT[@]}"; do
      read -r name count <<<"$pair"
      "$fn" "$name" "$count"
    done
  done
}

# over_corpus FUNCTION DEFAULT_PAGES [pages...]: prints the header, then calls FUNCTION NAME
# PAGES IN for every page count (DEFAULT_PAGES, space-separated, when none is given) and corpus
# input (see runs_at), with COPY and MEM_REF set for IN; ends with the growth lines.
over_corpus() {
  local -a pages=("${@:3}")
  [ ${#pages[@]} -eq 0 ] && read -r -a pages <<<"$2"
  OVER_CORPUS_FN=$1
  header
  each_input _over_corpus_one "${pages[@]}"
  growth
}

_over_corpus_one() {
  local in
  in=$(input "$1" "$2")
  copy "$in"
  mem_ref "$in"
  "$OVER_CORPUS_FN" "$1" "$2" "$in"
}
