#!/usr/bin/env bash
# Writes small PDFs made by other programs into OUT (emptied first), for the tests that read
# files shaped like the ones shops receive. Usage: make_corpus.sh OUT QT_WRITER
#
#   gs_job.pdf           Ghostscript pdfwrite: three pages, text in an embedded font, an image,
#                        a link, bookmarks, a crop box on page 2 and /Rotate 90 on page 3
#   gs_helvetica.pdf     Ghostscript pdfwrite: three pages of Helvetica text
#   gs_book.pdf          Ghostscript pdfwrite: two pages with page labels, a named destination
#                        that a bookmark and a link lead to, and a form field
#   cairo_job.pdf        gs_job.pdf through pdftocairo -pdf
#   mutool_clean.pdf     gs_job.pdf through mutool clean
#   mutool_create.pdf    mutool create: two pages from content files
#   qpdf_objstm.pdf      gs_job.pdf through qpdf, in object streams
#   qpdf_qdf.pdf         gs_job.pdf through qpdf --qdf
#   qt.pdf               Qt's QPdfWriter: text and a rectangle on two pages
#
# A writer that is not installed leaves its files out with a message, or fails the step when
# PLIVANE_REQUIRE_WRITERS=1 (scripts/test.sh sets it: there every writer must be there).
set -euo pipefail
out=$1
qt_writer=$2
rm -rf "$out"
mkdir -p "$out/src"
missing=()

have() {
  if command -v "$1" >/dev/null 2>&1 || [ -x "$1" ]; then return 0; fi
  echo "writers corpus: $1 is not installed; files it writes are left out" >&2
  missing+=("$1")
  return 1
}

# keep NAME COMMAND...: runs COMMAND, which writes $out/NAME.part, and keeps it as NAME.
keep() {
  local name=$1
  shift
  "$@"
  [ -s "$out/$name.part" ] || { echo "writers corpus: $1 wrote no $name" >&2; exit 1; }
  mv "$out/$name.part" "$out/$name"
}

cat >"$out/src/job.ps" <<'PS'
%!PS
/NimbusSans-Bold findfont 20 scalefont setfont
[ /Title (Cover) /Page 1 /View [/XYZ null null null] /OUT pdfmark
[ /Title (Inside) /Count 1 /Page 2 /View [/XYZ null null null] /OUT pdfmark
[ /Title (Turned) /Page 3 /View [/XYZ null null null] /OUT pdfmark
72 720 moveto (Cover page) show
72 690 moveto (Sets in an embedded font) show
gsave 300 500 translate 144 144 scale
/row 128 string def
0 1 127 { row exch dup 2 mul 255 and put } for
128 128 8 [128 0 0 128 0 0] { row } image grestore
[ /Rect [72 400 300 430] /Border [0 0 1] /Page 3 /View [/XYZ null null null] /Subtype /Link /ANN pdfmark
72 410 moveto (To the last page) show
showpage
[ /CropBox [36 36 559 806] /PAGE pdfmark
0.2 0.4 0.8 setrgbcolor 100 100 395 600 rectfill
0 setgray 72 760 moveto (Page two, cropped) show
showpage
[ /Rotate 90 /PAGE pdfmark
0 0 0 1 setcmykcolor 4 setlinewidth 72 72 moveto 523 770 lineto stroke
72 720 moveto (Page three, turned) show
showpage
PS

cat >"$out/src/helvetica.ps" <<'PS'
%!PS
/Helvetica findfont 24 scalefont setfont
1 1 3 { /n exch def 72 700 moveto (Page ) show n 3 string cvs show showpage } for
PS

cat >"$out/src/book.ps" <<'PS'
%!PS
/NimbusSans-Regular findfont 20 scalefont setfont
[ /Label (i) /PAGELABEL pdfmark
[ /Dest /chapter /Page 2 /View [/XYZ 72 700 null] /DEST pdfmark
[ /Title (Chapter) /Dest /chapter /OUT pdfmark
[ /Rect [72 400 300 430] /Border [0 0 1] /Dest /chapter /Subtype /Link /ANN pdfmark
[ /_objdef {approval} /Subtype /Widget /Rect [72 200 300 230] /FT /Tx /T (approval) /V (Approved) /F 4
  /DA (/Helv 10 Tf 0 g) /ANN pdfmark
[ {Catalog} << /AcroForm << /Fields [ {approval} ] /DA (/Helv 0 Tf 0 g) >> >> /PUT pdfmark
72 720 moveto (Contents) show
72 410 moveto (To the chapter) show
showpage
[ /Label (Chapter-) /PAGELABEL pdfmark
72 720 moveto (Chapter one) show
showpage
PS

gs_pdf() { gs -q -dSAFER -dBATCH -dNOPAUSE -dAutoRotatePages=/None -sDEVICE=pdfwrite -sPAPERSIZE=a4 -o "$2" "$1"; }

if have gs; then
  keep gs_job.pdf gs_pdf "$out/src/job.ps" "$out/gs_job.pdf.part"
  keep gs_helvetica.pdf gs_pdf "$out/src/helvetica.ps" "$out/gs_helvetica.pdf.part"
  keep gs_book.pdf gs_pdf "$out/src/book.ps" "$out/gs_book.pdf.part"
  if have pdftocairo; then
    keep cairo_job.pdf pdftocairo -pdf "$out/gs_job.pdf" "$out/cairo_job.pdf.part"
  fi
  if have qpdf; then
    keep qpdf_objstm.pdf qpdf --object-streams=generate "$out/gs_job.pdf" "$out/qpdf_objstm.pdf.part"
    keep qpdf_qdf.pdf qpdf --qdf "$out/gs_job.pdf" "$out/qpdf_qdf.pdf.part"
  fi
fi

if have mutool; then
  [ -f "$out/gs_job.pdf" ] && keep mutool_clean.pdf mutool clean "$out/gs_job.pdf" "$out/mutool_clean.pdf.part"
  cat >"$out/src/page1.txt" <<'TXT'
%%MediaBox 0 0 420 595
%%Font F1 Times-Roman
BT /F1 24 Tf 40 520 Td (First page by mutool) Tj ET
0 0.5 0 rg 40 300 200 120 re f
TXT
  cat >"$out/src/page2.txt" <<'TXT'
%%MediaBox 0 0 595 420
%%Rotate 180
%%Font F1 Times-Roman
BT /F1 24 Tf 40 340 Td (Second page by mutool) Tj ET
2 w 0 0 1 RG 40 40 300 200 re S
TXT
  keep mutool_create.pdf mutool create -o "$out/mutool_create.pdf.part" "$out/src/page1.txt" "$out/src/page2.txt"
fi

if have "$qt_writer"; then
  QT_QPA_PLATFORM=offscreen keep qt.pdf "$qt_writer" "$out/qt.pdf.part"
fi

rm -rf "$out/src"
if [ ${#missing[@]} -gt 0 ] && [ "${PLIVANE_REQUIRE_WRITERS:-0}" = 1 ]; then
  echo "writers corpus: missing ${missing[*]} (PLIVANE_REQUIRE_WRITERS=1 asks for every writer)" >&2
  exit 1
fi
ls "$out"
