#!/usr/bin/env bash
# Builds bench_file_ending, then times a hundred readings of how each corpus input ends (see
# lib.sh), as written and in the shapes whose end is placed by more than its last bytes:
# linearized by QPDF (with a cross-reference table, and with object streams and a
# cross-reference stream) and with 1,000 bytes of junk before its header (as far in as the
# library looks for one). The reference is one open by the library (`qpdf --show-npages`: its
# cross-reference and page tree). A reading that came to read the whole file shows as a ratio
# that grows with the page count.
#   bench/file_ending.sh [pages...]     (default: 1000 4000)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build bench_file_ending

# endings NAME PAGES IN: the rows of one corpus input.
endings() {
  local shape f
  for shape in written linearized linear-objstm junk-before; do
    f="$WORK/$shape.pdf"
    case $shape in
      written) cp "$3" "$f" ;;
      linearized) qpdf --deterministic-id --linearize "$3" "$f" ;;
      linear-objstm) qpdf --deterministic-id --linearize --object-streams=generate "$3" "$f" ;;
      junk-before) { head -c 1000 /dev/zero | tr '\0' J; cat "$3"; } >"$f" ;;
    esac
    compare qpdf --show-npages "$f" ::: bench_file_ending "$f" 100
    row "$1" "$shape" "$2" "-"
  done
}
over_corpus endings "1000 4000" "$@"
