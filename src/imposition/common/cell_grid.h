#pragma once
// Cell-grid arithmetic the imposition writers share: counting cells that fit, centring a
// grid, and the copy size after fit to page and scaling. Counts are 64-bit and bounded, and
// a count that cannot be made (a zero divisor, a value that is not a number) is 0.
#include <algorithm>
#include <string>
#include <vector>

namespace imposition {

// Whole part of num / den, toward minus infinity; 0 when den <= 0 or the quotient is not finite.
// Bounded to +-1e9 so that products of two counts stay exact in 64 bits. A quotient a rounding
// error short of a whole number counts as that number, so that cells made to fill a length
// exactly (fit to page, the fit search) are all counted.
long long floor_count(double num, double den);
inline constexpr double kCountEpsilon = 1e-9;

// The most cells `cell` long with `gap` between them that fit into `extent`.
inline long long fit_count(double extent, double gap, double cell) { return floor_count(extent + gap, gap + cell); }

// Length of a run of n cells with n - 1 gaps.
inline double run_length(long long n, double cell, double gap) {
  return static_cast<double>(n) * cell + static_cast<double>(n - 1) * gap;
}

// The widest and the highest of the pages in `widths` and `heights` (element 0 unused, as the
// writers number pages from 1): an automatic sheet sized for them holds every page.
void largest_page(const std::vector<double>& widths, const std::vector<double>& heights, double& w, double& h);

// The margin that centres such a run on `sheet`.
inline double centred_margin(double sheet, long long n, double cell, double gap) {
  return (sheet - run_length(n, cell, gap)) / 2;
}

// How far an edge may reach past the sheet's edge and still count as on it: less than any eye
// sees on a sheet, and enough for an A4 or A3 page (595 x 842, 842 x 1191) on a sheet of that
// size in millimetres (595.28 x 841.89, 841.89 x 1190.55). Fixed, so that an operator's size
// tolerance never lets marks or cells run off.
inline constexpr double kOnSheetSlack = 0.5;

// The length along one axis that the program's own fits and spreads may fill: the usable print
// length, but never more than leaves `room` for the marks at both sheet edges, so that every
// layout it chooses itself passes on_sheet. A print area that already leaves the marks their
// room is taken as it is.
inline double usable_length(double print, double sheet, double room) { return std::min(print, sheet - 2 * room); }
// The length its counts may fill: the same, where a run reaching past the sheet's edges by no
// more than on_sheet allows still counts (an A4 page on a 210 x 297 mm sheet).
inline double counting_length(double print, double sheet, double room) {
  return std::min(print, sheet - 2 * room + kOnSheetSlack);
}

// Spreads n cells of total length `cells` over `sheet` (centre page: each in the middle of an
// equal share, so the gaps are twice the end margins; `equal`: margins and gaps alike). Returns
// the gap and sets `margin`, the margin at each end. An end margin that would leave the marks less
// than `room` takes `room` and the gaps share the rest, so the counts stay; when even that does not
// fit (typed counts), the shares stand and the on-sheet check refuses them.
double spread_cells(double sheet, double cells, long long n, bool equal, double room, double& margin);

// The refusal when no cell fits the sheet (also a copy scaled to no size), or when the cells
// with their marks would run off it.
inline constexpr const char* kSheetTooSmall = "Sheet size is small.";
// The refusal when the sheet, centred across its plate and raised by the plate's offset, would
// run off the plate.
inline constexpr const char* kSheetOffPlate = "The sheet does not fit on the plate.";

// Room the cut marks take beyond a cell's edge: their offset and length; none without marks, or
// when a negative offset keeps them inside the cell.
double mark_room(bool cut_marks, double bll, double blo);

// A block of cells: its lower-left corner on the sheet and its size.
struct CellBlock {
  double x = 0, y = 0, w = 0, h = 0;
};

// Whether the block, with `room` for marks on every side, lies on a sheet_w x sheet_h sheet, to
// within kOnSheetSlack. False for values that are not numbers.
bool on_sheet(const CellBlock& block, double room, double sheet_w, double sheet_h);

// "" or kSheetOffPlate: the sheet_w x sheet_h sheet centred across a plate_w x plate_h plate
// with its bottom edge `offset` above the plate's.
std::string plate_fit_error(double plate_w, double plate_h, double offset, double sheet_w, double sheet_h);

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
std::string scale_cell(const CellScaling& s, double opx, double opy, double ogx, double ogy, double& w, double& h);

}  // namespace imposition
