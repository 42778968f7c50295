/*
 * Copies a PDF while adding blank pages at the start, at the end, and either after listed pages or
 * after every group of pages. When both kinds of inner blanks are typed, the listed pages win and
 * the groups are ignored. The settings are checked before the input is opened; the total and the
 * blank size are checked once its page count is known, before a page is added. Output pages are
 * then appended strictly in order: leading blanks, input pages with their inner blanks, trailing
 * blanks.
 */
#include "tools/pagetools/blank_page_writer.h"

#include <algorithm>

#include "common/progress.h"
#include "common/prompter.h"
#include "pdf/pdf_engine.h"

namespace pagetools {

using namespace writer;

std::string blank_page_settings_error(const BlankPageSettings& s) {
  // Groups of fewer than one page would never get through the document.
  if (count_of(s.ablanks) <= 0 && count_of(s.vblanks) > 0 && count_of(s.vpage) < 1)
    return "Number of pages after which blank pages are added must be 1 or more.";
  if (count_of(s.ablanks) > 0 && !is_page_spec(s.pg_after)) return page_spec_refusal(s.pg_after);
  // Only the leading and trailing counts can be judged without the input; the inner blanks are
  // added to the total in write_blank_pages. A negative count acts as 0, so it cannot offset the
  // other one.
  const long long fixed = std::max(0LL, count_of(s.fblanks)) + std::max(0LL, count_of(s.lblanks));
  if (fixed > kMaxOutputPages) return page_cap_message(fixed);
  return {};
}

namespace {

// A count of 0 or less adds nothing and succeeds, so callers need not test for it.
bool add_blanks(PdfEngine& pdf, Progress& progress, long long count, double w, double h) {
  for (long long k = 1; k <= count; ++k) {
    if (!pdf.Append() || !pdf.SetColorSpace(PdfEngine::DeviceCMYK) || !pdf.SetPageWidth(w) || !pdf.SetPageHeight(h) ||
        !pdf.SetBBox(PdfEngine::CropBox, 0, 0, w, h))
      return false;
    progress.yield();
  }
  return true;
}

}  // namespace

bool write_blank_pages(const BlankPageSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress,
                       common::Path& output, bool* unchanged) {
  OutputOfInput out(pdf, ui, s.input, "_blank.pdf", output, unchanged);
  if (writer::refuse(ui, blank_page_settings_error(s))) return false;
  const int n = out.open();
  if (n < 1) return false;

  const long long group = count_of(s.vpage);
  // An interval of 0.5 is above zero but has whole part 0; the group test keeps it from dividing
  // by zero.
  if (common::val(s.vpage) > 0 && group != 0 && n % group > 0) {
    ui.message("Number of pages not multiples of " + s.vpage);
    return false;
  }

  double w, h;
  shown_size(pdf, 1, w, h);
  const long long fblanks = std::max(0LL, count_of(s.fblanks)), lblanks = std::max(0LL, count_of(s.lblanks));
  const long long ablanks = count_of(s.ablanks), vblanks = count_of(s.vblanks);
  const ListedPages set(ablanks > 0 && s.pages ? s.pages(n) : std::string());

  // The pages this file gets, counted before any is made.
  long long blanks = fblanks + lblanks;
  if (ablanks > 0) {
    for (int p = 1; p <= n; ++p)
      if (set.has(p)) blanks += ablanks;
  } else if (vblanks > 0) {
    // The last group gets its blanks too: six pages, groups of three and two blanks make 4 extra
    // pages. Here group is at least 1, as the settings check has refused less.
    blanks += vblanks * ((n + group - 1) / group);
  }
  if (!within_page_cap(ui, n + blanks)) return false;
  // Blank pages take the size of page 1: without one they could only be guessed.
  if (blanks > 0 && (refuse(ui, sizeless_refusal(pdf, 1, s.input)) ||
                     refuse(ui, page_size_refusal("A blank page the size of page 1 of " + file_name(s.input), w, h))))
    return false;

  if (!add_blanks(pdf, progress, fblanks, w, h)) return fail_output(pdf, ui, output);
  if (ablanks > 0) {
    for (int p = 1; p <= n; ++p) {
      if (pdf.ImportPDFPage(p, 1.0, 1.0) < 1) return fail_output(pdf, ui, output);
      if (set.has(p) && !add_blanks(pdf, progress, ablanks, w, h)) return fail_output(pdf, ui, output);
      progress.yield();
    }
  } else if (vblanks > 0) {
    // The inner loop advances p, so a group below 1 would never end this loop.
    for (int p = 1; p <= n;) {
      for (long long j = 1; j <= group && p <= n; ++j, ++p) {
        if (pdf.ImportPDFPage(p, 1.0, 1.0) < 1) return fail_output(pdf, ui, output);
        progress.yield();
      }
      if (!add_blanks(pdf, progress, vblanks, w, h)) return fail_output(pdf, ui, output);
      progress.yield();
    }
  } else {
    // With no inner blanks the input goes over in one call, placed behind the leading blanks
    // already in the output.
    if (pdf.ImportPDFFile(pdf.GetPageCount() + 1, 1.0, 1.0) < n) return fail_output(pdf, ui, output);
  }
  if (!add_blanks(pdf, progress, lblanks, w, h)) return fail_output(pdf, ui, output);

  // Unchanged: blanks were asked for after listed pages, but the list named none of this file's
  // pages.
  return out.close(blanks == 0 && ablanks > 0);
}

}  // namespace pagetools
