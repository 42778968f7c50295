#pragma once
// The page analysis of the PDF information window: page count, shown sizes, rotations and the
// five page boxes of every page, read once; the size report and the box table are built from
// the stored results without reading the file again.
#include <optional>
#include <string>
#include <vector>

#include "common/common.h"
#include "pdf/pdf_engine.h"

namespace info {

struct PageBoxes {
  std::optional<PdfRect> media, crop, art, trim, bleed;
};

struct PdfAnalysis {
  int pc = 0;          // page count; 0 before any analysis or after a failed one
  int page_count = 0;  // the report's copy of pc
  // Shown width, height and rotation of page i at index i (index 0 holds a placeholder 0).
  std::vector<double> pg_w, pg_h, pg_r;
  std::vector<PageBoxes> boxes;  // page i at index i - 1
  double min_wd = 0, min_ht = 0, max_wd = 0, max_ht = 0;
  bool diff_size = false;  // a page's shown size differs from page 1's
  bool diff_rot = false;   // a page's rotation differs from page 1's
};

// Why a PDF cannot be read, in plain words ("" for PdfError::None), from the engine's code and
// its words (writer::open_failure).
std::string unreadable_reason(PdfError error, const std::string& text = "");

// Analyses `file` through `pdf` into `out` (every earlier result replaced). False with a
// plain-words reason when the file cannot be read; `out` is then empty (pc 0). The engine is
// left free for the next user either way.
bool analyze_pdf(PdfEngine& pdf, const common::Path& file, PdfAnalysis& out, std::string& reason);

// The size report in the current unit (common::unit). `left_aligned` is set when the report is
// the per-page table, which needs left alignment; "" when there are no results.
std::string size_report(const PdfAnalysis& a, bool* left_aligned = nullptr);

// The box table rows for the page typed in `page_no` (empty: every page). Each page's boxes in
// the order media, crop, art, trim, bleed (missing boxes give no row), then an empty separator
// row. A page outside 1..pc gives no rows.
std::vector<std::vector<std::string>> box_rows(const PdfAnalysis& a, const std::string& page_no);

}  // namespace info
