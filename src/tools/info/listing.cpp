/*
 * Counts the pages of PDFs and writes a list of files as a paginated table. write_listing()
 * creates the output, passes each row to ListingWriter, then adds the total and closes the file.
 * The writer opens pages by itself as its text position runs down. Drawing stops at the first
 * engine call that fails, and the false result travels up to write_listing(), which ends the job
 * through writer::fail_output().
 */
#include "tools/info/listing.h"

#include <cstdio>

#include "common/prompter.h"
#include "common/writer_support.h"
#include "tools/info/pdf_analysis.h"

namespace info {

namespace {

// Every length of the layout is a millimetre value converted on its own, as the listing's
// positions were always computed.
double mm(double v) { return common::val(common::mm_to_pt_str(v)); }

constexpr double kBottomLimit = 45;  // points: a row below it goes to the next page

// Members are initialised in the order they are declared, so left must stay ahead of serial_right,
// name_x and right, which are built from it.
struct Layout {
  double page_w = mm(148.5), page_h = mm(210);
  double left = mm(10);
  double serial_right = left + mm(6);
  double name_x = left + mm(15);
  double right = left + mm(130);
  double title_centre = mm(74.25);
  double title_y = mm(195), heads_y = mm(185), first_row_y = mm(175);
  double step = mm(5), gap = mm(2), widest_name = mm(100);
};

// Keeps the text position and page number between rows. It holds the engine by reference, so the
// engine must outlive it.
class ListingWriter {
 public:
  ListingWriter(PdfEngine& pdf, const std::string& font, const std::string& title)
      : pdf_(pdf), font_(font), title_(title) {}

  bool row(const ListingRow& r) {
    // The first row sits at 175 mm, about 496 points, and each step takes about 14.17. Row 32
    // lands near 56.7 and still fits; the next would be near 42.5, below the limit, and opens a
    // page.
    if (y_ < kBottomLimit && !new_page()) return false;
    if (!right_aligned(r.serial, l_.serial_right, y_)) return false;
    const double w = pdf_.GetTextWidth(r.name);
    // The width was measured at size 10, so the size shrinks in proportion: a name twice as wide
    // as the 100 mm allowed is written at 5.
    if (w > l_.widest_name && !pdf_.SetFont(font_, PdfEngine::StyleNormal, l_.widest_name / w * 10, true, 39))
      return false;
    if (!pdf_.WriteText(l_.name_x, y_, r.name)) return false;
    // Back to size 10 for the page count, and because the next row measures its name in whatever
    // font is active.
    if (!pdf_.SetFont(font_, PdfEngine::StyleNormal, 10, true, 39)) return false;
    if (!right_aligned(r.pages, l_.right, y_)) return false;
    y_ -= l_.step;
    return true;
  }

  bool total(const std::string& total_pages) {
    // y_ already points one row below the last, so this leaves a blank line. No page check is
    // needed: after a full page of 32 rows the total still lands near 28 points.
    y_ -= l_.step;
    if (!rule(pdf_.GetAscent() + y_ + l_.gap)) return false;
    // The bold font is set first because right_aligned() measures the text in the active font.
    return pdf_.SetFont(font_, PdfEngine::StyleBold, 10, true, 39) && pdf_.WriteText(l_.name_x, y_, "TOTAL PAGES") &&
           right_aligned(total_pages, l_.right, y_);
  }

 private:
  bool new_page() {
    ++page_;
    if (!pdf_.Append() || !pdf_.SetColorSpace(PdfEngine::DeviceCMYK) || !pdf_.SetFillColor(0, 0, 0, 1) ||
        !pdf_.SetPageWidth(l_.page_w) || !pdf_.SetPageHeight(l_.page_h) ||
        !pdf_.SetFont(font_, PdfEngine::StyleBold, 10, true, 39))
      return false;
    if (!pdf_.WriteText(l_.title_centre - pdf_.GetTextWidth(title_) / 2, l_.title_y, title_)) return false;
    if (!right_aligned("Page : " + std::to_string(page_), l_.right, l_.title_y)) return false;
    y_ = l_.heads_y;
    if (!rule(pdf_.GetAscent() + y_ + l_.gap)) return false;
    if (!pdf_.WriteText(l_.left, y_, "SL.") || !pdf_.WriteText(l_.name_x, y_, "FILE NAME") ||
        !right_aligned("PAGES", l_.right, y_))
      return false;
    if (!rule(y_ - l_.gap)) return false;
    y_ = l_.first_row_y;
    // Leaves the normal font at size 10, the state in which row() measures names.
    return pdf_.SetFont(font_, PdfEngine::StyleNormal, 10, true, 39);
  }

  bool rule(double y) { return pdf_.MoveTo(l_.left, y) && pdf_.LineTo(l_.right, y) && pdf_.StrokePath(); }

  bool right_aligned(const std::string& text, double right, double y) {
    return pdf_.WriteText(right - pdf_.GetTextWidth(text), y, text);
  }

  PdfEngine& pdf_;
  std::string font_, title_;
  Layout l_;
  int page_ = 0;
  // Starting below kBottomLimit makes the first row() open page 1, so no separate start call
  // exists.
  double y_ = 0;
};

}  // namespace

std::string pages_per_side_for(const std::string& file_name) {
  static const std::string suffix = "_imposed.pdf";
  // Without this check the unsigned subtraction below would wrap for a name shorter than the
  // suffix.
  if (file_name.size() < suffix.size()) return "1";
  return common::equals_ci(file_name.substr(file_name.size() - suffix.size()), suffix) ? "2" : "1";
}

std::string pages_cell(double sides, double per_side) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", sides * per_side);
  std::string s = buf;
  // A negative factor times zero prints as "-0"; the cell shows a plain zero instead.
  return s == "-0" ? "0" : s;
}

int count_pages(PdfEngine& pdf, const common::Path& file, std::string& reason) {
  reason.clear();
  pdf.SetUseGlobalImpFiles(false);
  // Each count is a job of its own: FreePDF leaves its document for the window to destroy once
  // the counts are shown, and the memory to give back.
  if (pdf.OpenImportFile(file.string(), 0, "") < 0) {
    // The error is read before FreePDF(), while it still describes the failed open.
    reason = unreadable_reason(pdf.LastErrorCode(), pdf.LastError());
    pdf.FreePDF();
    return 0;
  }
  const int n = pdf.GetInPageCount();
  pdf.FreePDF();
  if (n < 1) reason = unreadable_reason(PdfError::NoPages);
  return n < 1 ? 0 : n;
}

std::string listing_default_name(const std::string& count, const std::string& date) {
  return "SET OF " + date + "  (" + count + " PDFs).pdf";
}

bool write_listing(PdfEngine& pdf, Prompter& ui, const common::Path& output, const std::vector<ListingRow>& rows,
                   const std::string& total_pages, const std::string& font) {
  // An empty list ends here before the engine creates anything, with no message.
  if (rows.empty()) return false;
  if (!pdf.CreateNewPDF(output.string())) {
    ui.message("Unable to create " + writer::file_name(output) + " : " + pdf.LastError());
    pdf.Abandon();
    return false;
  }
  // The heading on each page is the output's own file name without its extension.
  ListingWriter w(pdf, font, common::name_without_extension(output));
  for (const ListingRow& r : rows)
    if (!w.row(r)) return writer::fail_output(pdf, ui, output);
  if (!w.total(total_pages)) return writer::fail_output(pdf, ui, output);
  return writer::close_output(pdf, ui, output);
}

}  // namespace info
