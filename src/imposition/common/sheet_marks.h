#pragma once
// Printer's marks every imposition writer draws on its sheets: cell cut and fold marks,
// OPA dots and L marks, side-lay gauges and register targets, on the current page of the
// engine in the coordinates in force (sheet coordinates, origin at its lower-left corner).
// The fixed millimetre sizes are used as their two-decimal point values, as typed lengths are.
#include <array>
#include <string>

#include "common/common.h"

class PdfEngine;

namespace imposition {

using Cmyk = std::array<double, 4>;

// The colour of a printer's mark or sheet text: one that does not open with a number ("None",
// "Random", "Gradient", "") draws in registration colour. The job colour strip is no mark and
// reads its text plainly (common::cmyk_of).
inline Cmyk cmyk_of(const std::string& text) { return common::mark_cmyk(text); }

// Millimetres in points rounded to two decimals (3 -> 8.5, -4.5 -> -12.76).
double mm(double millimetres);
using common::length_pt;
using common::signed_length_pt;

// The edges of one cell that get marks.
struct CellEdges {
  bool left = false, right = false, bottom = false, top = false;
  bool any() const { return left || right || bottom || top; }
};

// Edges of a grid cell that lie on the outside of a cols x rows grid (all of them with `inner`).
// `col` counts from the left, or from the right when `from_right` (a mirrored back side);
// `row` counts from the bottom.
CellEdges grid_edges(bool from_right, long long col, long long row, long long cols, long long rows, bool inner);

struct CutMarkStyle {
  double bl = 0;   // bleed: trim lines lie this far inside the cell edges
  double bll = 0;  // mark length
  double blo = 0;  // gap between cell edge and mark, signed
  Cmyk colour{0, 0, 0, 1};
};

// Crop marks on the prolongation of the trim lines of the w x h cell at (x, y), on the edges
// asked for, plus fold marks dividing each such edge's trim length: `folds_v` on the left and
// right edges, `folds_h` on the bottom and top (fewer than 1: none). The colour is set in every
// case and stays in force; all marks of the cell are stroked as one path.
void draw_cell_marks(PdfEngine& pdf, const CutMarkStyle& style, double x, double y, double w, double h, CellEdges edges,
                     long long folds_v, long long folds_h);

// OPA dots (black, in a white ring `ring` wide) and L marks near the four sheet corners.
struct OpaMarks {
  bool opa = false, lmark = false;
  double side = 0;    // distance from the left and right sheet edges
  double bottom = 0;  // distance from the bottom and top sheet edges
  double radius = 0;  // half the dot diameter; an L arm is twice this
  double ring = 0;
};
// The marks from the typed fields (opa_dia, s_margin, t_margin, w_margin) in the current unit.
OpaMarks opa_marks(bool opa, bool lmark, const std::string& opa_dia, const std::string& s_margin,
                   const std::string& t_margin, const std::string& w_margin);
void draw_opa(PdfEngine& pdf, const OpaMarks& marks, double sheet_w, double sheet_h);

// The two side-lay vernier gauges across the left and right sheet edges, centred 30 mm above
// `grid_bottom`. The stroke colour stays in force afterwards.
void draw_side_lay(PdfEngine& pdf, const Cmyk& colour, double grid_bottom, double sheet_w, const std::string& font);

// Two register targets (circle of 1.5 mm radius with a cross 1 mm beyond it) centred at
// (x_left, y) and (x_right, y), in registration colour, 0.25 pt lines (left in force).
void draw_register_marks(PdfEngine& pdf, double x_left, double x_right, double y);

// The font every sheet text is set in: the program's default font.
std::string sheet_font();

}  // namespace imposition
