/*
 * Reads a PDF's page data through the engine into a PdfAnalysis, then turns that into report text
 * or table rows. Only analyze_pdf() touches the engine; size_report() and box_rows() are pure
 * formatting and yield nothing while the page count is 0. Sizes and rotations are indexed from 1
 * but boxes from 0, so code that walks both must shift the index.
 */
#include "tools/info/pdf_analysis.h"

#include <cmath>

#include "common/writer_support.h"

namespace info {

namespace {

// A length in points as the current unit with three decimals.
std::string size_text(double pt) { return common::parse_measure_prec(common::number_text(pt) + "pt", 3); }

std::string rotation_text(double r) { return std::to_string(static_cast<long long>(r)); }

// Cells follow the window's column order. Width and height are differences of the edges: Left 10
// and Right 210 give a width of 200 points before conversion to the current unit.
std::vector<std::string> box_row(const char* name, int page, const PdfRect& r) {
  return {name,
          std::to_string(page),
          common::pt_to_unit_fmt(r.Left),
          common::pt_to_unit_fmt(r.Bottom),
          common::pt_to_unit_fmt(r.Right - r.Left),
          common::pt_to_unit_fmt(r.Top - r.Bottom)};
}

}  // namespace

std::string unreadable_reason(PdfError error, const std::string& text) { return writer::open_failure(error, text); }

bool analyze_pdf(PdfEngine& pdf, const common::Path& file, PdfAnalysis& out, std::string& reason) {
  // Emptied before anything can fail, so the error return needs no cleanup of its own.
  out = PdfAnalysis();
  reason.clear();
  pdf.FreePDF();
  pdf.SetImportFlags(0x0FFFFFFEu | 0x80000000u);
  pdf.SetUseGlobalImpFiles(true);
  int pc = 0;
  // The page count is asked for only after a successful open.
  if (pdf.OpenImportFile(file.string(), 0, "") < 0 || (pc = pdf.GetInPageCount()) < 1) {
    // A file that opens but has no pages leaves no engine error, so that case is given its own
    // reason. The text is fetched before FreePDF() ends the job.
    reason = pdf.LastErrorCode() == PdfError::None ? unreadable_reason(PdfError::NoPages)
                                                   : unreadable_reason(pdf.LastErrorCode(), pdf.LastError());
    pdf.FreePDF();
    return false;
  }

  // Filled locally and moved into out only once every page is read.
  PdfAnalysis a;
  a.pc = a.page_count = pc;
  a.pg_w.assign(1, 0.0);
  a.pg_h.assign(1, 0.0);
  a.pg_r.assign(1, 0.0);
  a.boxes.reserve(pc);
  for (int i = 1; i <= pc; ++i) {
    PageBoxes b;
    b.media = pdf.GetInBBox(i, PdfEngine::MediaBox);
    b.crop = pdf.GetInBBox(i, PdfEngine::CropBox);
    b.art = pdf.GetInBBox(i, PdfEngine::ArtBox);
    b.trim = pdf.GetInBBox(i, PdfEngine::TrimBox);
    b.bleed = pdf.GetInBBox(i, PdfEngine::BleedBox);
    a.boxes.push_back(b);
    const double r = pdf.GetInOrientation(i);
    double w = 0, h = 0;
    writer::shown_size(pdf, i, w, h);
    a.pg_w.push_back(w);
    a.pg_h.push_back(h);
    a.pg_r.push_back(r);
    // Page 1 seeds the extremes; starting from the default 0 would pin both minimums at 0.
    if (i == 1) {
      a.min_wd = a.max_wd = w;
      a.min_ht = a.max_ht = h;
      continue;
    }
    // Comparing with page 1 alone is enough to tell whether all pages agree. The test is exact, so
    // sizes that print alike at three decimals can still count as different.
    if (w != a.pg_w[1] || h != a.pg_h[1]) a.diff_size = true;
    if (r != a.pg_r[1]) a.diff_rot = true;
    // Width and height are tracked apart, so an extreme may match no real page: 100 x 300 and 200
    // x 100 give Min 100 x 100 and Max 200 x 300.
    if (w > a.max_wd) a.max_wd = w;
    if (h > a.max_ht) a.max_ht = h;
    if (w < a.min_wd) a.min_wd = w;
    if (h < a.min_ht) a.min_ht = h;
  }
  pdf.FreePDF();
  out = std::move(a);
  return true;
}

std::string size_report(const PdfAnalysis& a, bool* left_aligned) {
  if (left_aligned) *left_aligned = false;
  if (a.page_count < 1) return {};
  const std::string unit = common::unit;
  std::string s;
  // With all pages alike the maximum is the size of each one, and page 1's rotation speaks for the
  // rest.
  if (!a.diff_size && !a.diff_rot) {
    s += "Page Size : " + size_text(a.max_wd) + " x " + size_text(a.max_ht) + " " + unit +
         "     Rotation : " + rotation_text(a.pg_r[1]) + "\n";
    s += "\n";
    s += "Page Count : " + std::to_string(a.page_count);
    return s;
  }
  if (left_aligned) *left_aligned = true;
  s += "Page Size - Min : " + size_text(a.min_wd) + " x " + size_text(a.min_ht) + " " + unit +
       "     Max : " + size_text(a.max_wd) + " x " + size_text(a.max_ht) + " " + unit + "\n";
  s += "Page Count : " + std::to_string(a.page_count);
  if (a.diff_rot) s += "     Different Page Orientation";
  s += "\n\n";
  s += "Page\tSize (" + unit + ")";
  if (a.diff_rot) s += " & Orientation";
  s += "\n";
  for (int i = 1; i <= a.page_count; ++i) {
    s += std::to_string(i) + "\t\t" + size_text(a.pg_w[i]) + " x " + size_text(a.pg_h[i]);
    if (a.diff_rot) s += "\t" + rotation_text(a.pg_r[i]);
    s += "\n";
  }
  return s;
}

std::vector<std::vector<std::string>> box_rows(const PdfAnalysis& a, const std::string& page_no) {
  std::vector<std::vector<std::string>> rows;
  int first = 1, last = a.pc;
  if (!page_no.empty()) {
    // Decimals are cut off, so 2.7 selects page 2 and 0.5 becomes 0, which is out of range.
    const double v = std::trunc(common::val(page_no));
    // The range is tested before the cast, so a huge number never reaches int; the negated form
    // also rejects NaN.
    if (!(v >= 1 && v <= a.pc)) return rows;
    first = last = static_cast<int>(v);
  }
  for (int i = first; i <= last; ++i) {
    const PageBoxes& b = a.boxes[i - 1];
    if (b.media) rows.push_back(box_row("Media Box", i, *b.media));
    if (b.crop) rows.push_back(box_row("Crop Box", i, *b.crop));
    if (b.art) rows.push_back(box_row("Art Box", i, *b.art));
    if (b.trim) rows.push_back(box_row("Trim Box", i, *b.trim));
    if (b.bleed) rows.push_back(box_row("Bleed Box", i, *b.bleed));
    rows.emplace_back();
  }
  return rows;
}

}  // namespace info
