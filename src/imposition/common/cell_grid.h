#pragma once
// Cell-grid arithmetic the imposition writers share: counting cells that fit, centring a
// grid, and the copy size after fit to page and scaling. Counts are 64-bit and bounded, and
// a count that cannot be made (a zero divisor, a value that is not a number) is 0.
#include <string>

namespace imposition {

// Whole part of num / den, toward minus infinity; 0 when den <= 0 or the quotient is not finite.
// Bounded to +-1e9 so that products of two counts stay exact in 64 bits.
long long floor_count(double num, double den);

// The most cells `cell` long with `gap` between them that fit into `extent`.
inline long long fit_count(double extent, double gap, double cell) {
  return floor_count(extent + gap, gap + cell);
}

// Length of a run of n cells with n - 1 gaps.
inline double run_length(long long n, double cell, double gap) {
  return static_cast<double>(n) * cell + static_cast<double>(n - 1) * gap;
}

// The margin that centres such a run on `sheet`.
inline double centred_margin(double sheet, long long n, double cell, double gap) {
  return (sheet - run_length(n, cell, gap)) / 2;
}

// The refusal when no cell fits the sheet (also a copy scaled to no size).
inline constexpr const char* kSheetTooSmall = "Sheet size is small.";

// Fold marks a cell edge may carry; more is refused before any file.
inline constexpr long long kMaxFolds = 100;
// "" or the refusal naming the limit, for the typed fold counts.
std::string fold_marks_error(const std::string& fold_h, const std::string& fold_v);

// Fit to page and scaling of one copy, as typed in the window.
struct CellScaling {
  bool fit_page = false;
  std::string columns, rows;  // as typed; "" = not given
  bool percent = false;
  std::string scale_x, scale_y;  // percent, or measure texts in the current unit; "" = none
};

// Scales the copy (w, h) in place: first fit to page (the typed columns and/or rows fill the
// print area opx x opy with gaps ogx, ogy; an empty field caps the factor at 100), then the
// horizontal and vertical scale. Returns "" or the refusal message (fit to page with neither
// rows nor columns, or a copy that comes out with no size).
std::string scale_cell(const CellScaling& s, double opx, double opy, double ogx, double ogy, double& w,
                       double& h);

}  // namespace imposition
