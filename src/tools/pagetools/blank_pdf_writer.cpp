/*
 * Creates a PDF from nothing but a typed size and page count, adding equal empty pages one by one.
 * The check and the writer derive size and count through the same functions, so the values that
 * were checked are the ones written.
 */
#include "tools/pagetools/blank_pdf_writer.h"

#include "common/progress.h"
#include "common/prompter.h"
#include "pdf/pdf_engine.h"
#include "common/writer_support.h"

namespace pagetools {

using namespace writer;

namespace {
constexpr long long kMaxPages = 10000;
}  // namespace

double blank_pdf_width(const BlankPdfSettings& s) { return common::length_pt(s.page_width); }
double blank_pdf_height(const BlankPdfSettings& s) { return common::length_pt(s.page_height); }

std::string blank_pdf_settings_error(const BlankPdfSettings& s) {
  const long long pages = count_of(s.page_nos);
  if (pages < 1 || pages > kMaxPages) return "Number of pages must be from 1 to 10000.";
  return page_size_refusal("The blank pages", blank_pdf_width(s), blank_pdf_height(s));
}

bool write_blank_pdf(const BlankPdfSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress) {
  // Refused settings return before CreateNewPDF, so no output is started for them.
  if (writer::refuse(ui, blank_pdf_settings_error(s))) return false;
  if (!pdf.CreateNewPDF(s.output.string())) {
    return fail_output(pdf, ui, s.output);
  }
  PdfDocumentGuard guard(pdf);
  const double w = blank_pdf_width(s), h = blank_pdf_height(s);
  const long long pages = count_of(s.page_nos);
  for (long long i = 1; i <= pages; ++i) {
    if (!pdf.Append() || !pdf.SetColorSpace(PdfEngine::DeviceCMYK) || !pdf.SetPageWidth(w) || !pdf.SetPageHeight(h))
      return fail_output(pdf, ui, s.output);
    progress.yield();
  }
  // Committed only after the last page is appended; a failure in the loop returns with the guard
  // still uncommitted.
  guard.commit();
  return close_output(pdf, ui, s.output);
}

}  // namespace pagetools
