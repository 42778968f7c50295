/*
 * Works out copy sizes, counts, gaps and fits from plain numbers, keeping no state between calls.
 * The scaled size from scale_cell can feed the counts, whose results spread_cells turns into gaps
 * and margins for on_sheet to judge. Checks that can refuse return a message, with empty text
 * meaning accepted.
 */
#include "imposition/common/cell_grid.h"

#include <algorithm>
#include <cmath>

#include "common/common.h"
#include "common/writer_support.h"
#include "imposition/common/sheet_marks.h"

namespace imposition {

long long floor_count(double num, double den) {
  // Written as a negation so that a NaN divisor is caught too.
  if (!(den > 0)) return 0;
  // A quotient of 2.9999999999 counts as 3, while 2.99 stays 2.
  const double q = std::floor(num / den + kCountEpsilon);
  if (!std::isfinite(q)) return 0;
  return static_cast<long long>(std::clamp(q, -1e9, 1e9));
}

// Width and height are taken independently: pages of 595 x 842 and 842 x 595 give 842 x 842, a
// size neither page has.
void largest_page(const std::vector<double>& widths, const std::vector<double>& heights, double& w, double& h) {
  w = h = 0;
  for (std::size_t p = 1; p < widths.size() && p < heights.size(); ++p) {
    w = std::max(w, widths[p]);
    h = std::max(h, heights[p]);
  }
}

double mark_room(bool cut_marks, double bll, double blo) { return cut_marks && bll + blo > 0 ? bll + blo : 0; }

// For 3 cells filling 540 of 600, the spare 60 gives gaps of 20 and margins of 10, or 15
// throughout when `equal`. With a `room` of 14 the first case becomes margins of 14 and gaps of
// 16.
double spread_cells(double sheet, double cells, long long n, bool equal, double room, double& margin) {
  if (n < 1) {
    margin = 0;
    return 0;
  }
  const double spare = sheet - cells;
  double gap = spare / static_cast<double>(equal ? n + 1 : n);
  margin = equal ? gap : gap / 2;
  // A single cell stays centred, as there is no gap to take the room from and n - 1 would divide
  // by zero.
  if (margin < room && n > 1 && spare - 2 * room >= 0) {
    margin = room;
    gap = (spare - 2 * room) / static_cast<double>(n - 1);
  }
  return gap;
}

bool on_sheet(const CellBlock& b, double room, double sheet_w, double sheet_h) {
  const double slack = kOnSheetSlack;
  return b.x - room >= -slack && b.y - room >= -slack && b.x + b.w + room <= sheet_w + slack &&
         b.y + b.h + room <= sheet_h + slack;
}

std::string plate_fit_error(double plate_w, double plate_h, double offset, double sheet_w, double sheet_h) {
  // Treats the sheet as a block lying on the plate, so the same slack applies: a 500-high sheet
  // raised by 100 fits a 600-high plate, but not raised by 101.
  const CellBlock sheet{(plate_w - sheet_w) / 2, offset, sheet_w, sheet_h};
  return on_sheet(sheet, 0, plate_w, plate_h) ? "" : kSheetOffPlate;
}

std::string fold_marks_error(const std::string& fold_h, const std::string& fold_v) {
  if (writer::count_of(fold_h) > kMaxFolds || writer::count_of(fold_v) > kMaxFolds)
    return "A cell edge can have at most " + std::to_string(kMaxFolds) + " fold marks.";
  return {};
}

// Each stage works on the size left by the one before, and w and h may already be changed when a
// refusal is returned.
std::string scale_cell(const CellScaling& s, double opx, double opy, double ogx, double ogy, double& w, double& h) {
  if (s.fit_page) {
    if (s.rows.empty() && s.columns.empty()) return "Please enter the number of rows and/or columns";
    // The factor counts the gaps as if they scaled with the copies; they keep their typed size,
    // so a reduction by it would run past the print area. A reduction takes what the gaps leave.
    auto factor = [](double length, double n, double gap, double size) {
      // Two copies of 60 with a gap of 10 in 100 give 0.769 and 0.75; the smaller makes them 45
      // each, filling 100 exactly. For copies of 40 the first quotient, 1.11, is the smaller and
      // limits the enlargement.
      return std::min(length / ((n - 1) * gap + n * size), (length - (n - 1) * gap) / (n * size));
    };
    double fx = 100, fy = 100;
    if (!s.columns.empty()) fx = factor(opx, common::val(s.columns), ogx, w);
    if (!s.rows.empty()) fy = factor(opy, common::val(s.rows), ogy, h);
    // One factor for both axes keeps the copy's proportions, and the smaller one satisfies both
    // typed counts.
    const double f = fx <= fy ? fx : fy;
    w *= f;
    h *= f;
  }
  if (!s.scale_x.empty()) {
    if (s.percent) {
      const double p = common::val(s.scale_x) / 100;
      w *= p;
      if (s.scale_y.empty()) h *= p;
    } else {
      const double x = length_pt(s.scale_x);
      // The height must be derived while w still holds the old width: 200 x 300 set to 100 wide
      // becomes 150 high. With both scales typed, each axis goes its own way.
      if (s.scale_y.empty()) h = x / w * h;
      w = x;
    }
  }
  if (!s.scale_y.empty()) {
    if (s.percent) {
      const double q = common::val(s.scale_y) / 100;
      h *= q;
      if (s.scale_x.empty()) w *= q;
    } else {
      const double y = length_pt(s.scale_y);
      if (s.scale_x.empty()) w = y / h * w;
      h = y;
    }
  }
  // A zero scale, a zero-sized page or a fit that divided by zero leaves no copy to place.
  if (!(w > 0 && h > 0) || !std::isfinite(w) || !std::isfinite(h)) return kSheetTooSmall;
  return {};
}

}  // namespace imposition
