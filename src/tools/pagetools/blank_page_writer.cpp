#include "tools/pagetools/blank_page_writer.h"

#include "common/progress.h"
#include "common/prompter.h"
#include "pdf/pdf_engine.h"

namespace pagetools {

using namespace writer;

std::string blank_page_settings_error(const BlankPageSettings& s) {
  // Groups of fewer than one page would never get through the document.
  if (count_of(s.ablanks) <= 0 && count_of(s.vblanks) > 0 && count_of(s.vpage) < 1)
    return "Number of pages after which blank pages are added must be 1 or more.";
  return {};
}

namespace {

void add_blanks(PdfEngine& pdf, Progress& progress, long long count, double w, double h) {
  for (long long k = 1; k <= count; ++k) {
    pdf.Append();
    pdf.SetColorSpace(PdfEngine::DeviceCMYK);
    pdf.SetPageWidth(w);
    pdf.SetPageHeight(h);
    pdf.SetBBox(PdfEngine::CropBox, 0, 0, w, h);
    progress.yield();
  }
}

}  // namespace

bool write_blank_pages(const BlankPageSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress,
                       common::Path& output) {
  output = writer::output_path(s.input, "_blank.pdf");
  if (std::string refusal = blank_page_settings_error(s); !refusal.empty()) {
    ui.message(refusal);
    return false;
  }
  const int n = open_input(pdf, ui, s.input, output);
  if (n < 1) return false;
  PdfDocumentGuard guard(pdf);

  const long long group = count_of(s.vpage);
  if (common::val(s.vpage) > 0 && group != 0 && n % group > 0) {
    ui.message("Number of pages not multiples of " + s.vpage);
    return false;
  }

  double w, h;
  shown_size(pdf, 1, w, h);
  const long long fblanks = count_of(s.fblanks), lblanks = count_of(s.lblanks);
  const long long ablanks = count_of(s.ablanks), vblanks = count_of(s.vblanks);

  add_blanks(pdf, progress, fblanks, w, h);
  if (ablanks > 0) {
    const std::string set = s.pages ? s.pages(n) : std::string();
    for (int p = 1; p <= n; ++p) {
      if (pdf.ImportPDFPage(p, 1.0, 1.0) < 1) return fail_output(pdf, ui, output);
      if (listed(set, p)) add_blanks(pdf, progress, ablanks, w, h);
      progress.yield();
    }
  } else if (vblanks > 0) {
    for (int p = 1; p <= n;) {
      for (long long j = 1; j <= group && p <= n; ++j, ++p) {
        if (pdf.ImportPDFPage(p, 1.0, 1.0) < 1) return fail_output(pdf, ui, output);
        progress.yield();
      }
      add_blanks(pdf, progress, vblanks, w, h);
      progress.yield();
    }
  } else {
    if (pdf.ImportPDFFile(pdf.GetPageCount() + 1, 1.0, 1.0) < n) return fail_output(pdf, ui, output);
  }
  add_blanks(pdf, progress, lblanks, w, h);

  guard.commit();
  return close_output(pdf, ui, output);
}

}  // namespace pagetools
