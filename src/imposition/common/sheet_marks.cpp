/*
 * Converts typed and fixed lengths to points and strokes the marks straight onto the engine's
 * current page. The small edge helpers only add segments to the open path, and the public function
 * that calls them strokes it. Crop marks take the line width already in force, while the side lay
 * and register marks set theirs and the register marks leave it set. Positions count from the
 * sheet's lower-left corner, so the right and top marks are mirrored by subtracting from the sheet
 * size.
 */
#include "imposition/common/sheet_marks.h"

#include "common/common.h"
#include "pdf/pdf_engine.h"

namespace imposition {

double mm(double millimetres) {
  return millimetres < 0 ? common::val(common::mm_to_pt_fmt(millimetres))
                         : common::val(common::mm_to_pt_str(millimetres));
}

// With three columns counted from the right, column 1 gets the right edge and column 3 the left
// one. In a single-column grid the cell gets both.
CellEdges grid_edges(bool from_right, long long col, long long row, long long cols, long long rows, bool inner) {
  CellEdges e;
  const long long left_col = from_right ? cols : 1;
  const long long right_col = from_right ? 1 : cols;
  e.left = inner || col == left_col;
  e.right = inner || col == right_col;
  e.bottom = inner || row == 1;
  e.top = inner || row == rows;
  return e;
}

namespace {

// One mark on a vertical edge at height h: from the edge's gap outwards by `dir`.
void vertical_edge_mark(PdfEngine& pdf, double edge_x, double dir, double h, const CutMarkStyle& s) {
  // A gap of 3 and a length of 8 on an edge at 100 with dir -1 draw from 97 to 89. A negative gap
  // starts the mark inside the cell.
  pdf.MoveTo(edge_x + dir * s.blo, h);
  pdf.LineTo(edge_x + dir * (s.blo + s.bll), h);
}

void horizontal_edge_mark(PdfEngine& pdf, double edge_y, double dir, double a, const CutMarkStyle& s) {
  pdf.MoveTo(a, edge_y + dir * s.blo);
  pdf.LineTo(a, edge_y + dir * (s.blo + s.bll));
}

}  // namespace

void draw_cell_marks(PdfEngine& pdf, const CutMarkStyle& s, double x, double y, double w, double h, CellEdges edges,
                     long long folds_v, long long folds_h) {
  pdf.SetStrokeColor(s.colour);
  if (!edges.any()) return;
  // Positions along an edge: the two trim lines, then the fold marks between them.
  auto along = [&](double from, double length, long long folds, auto&& mark) {
    mark(from + s.bl);
    mark(from + length - s.bl);
    if (folds < 1) return;
    // An edge of 100 with a bleed of 5 and two folds has a step of 30: folds at 35 and 65, between
    // trim lines at 5 and 95.
    const double step = (length - s.bl - s.bl) / static_cast<double>(folds + 1);
    double at = s.bl;
    for (long long k = 0; k < folds; ++k) {
      at += step;
      mark(from + at);
    }
  };
  if (edges.left) along(y, h, folds_v, [&](double at) { vertical_edge_mark(pdf, x, -1, at, s); });
  if (edges.right) along(y, h, folds_v, [&](double at) { vertical_edge_mark(pdf, x + w, 1, at, s); });
  if (edges.bottom) along(x, w, folds_h, [&](double at) { horizontal_edge_mark(pdf, y, -1, at, s); });
  if (edges.top) along(x, w, folds_h, [&](double at) { horizontal_edge_mark(pdf, y + h, 1, at, s); });
  pdf.StrokePath();
}

OpaMarks opa_marks(bool opa, bool lmark, const std::string& opa_dia, const std::string& s_margin,
                   const std::string& t_margin, const std::string& w_margin) {
  OpaMarks m;
  m.opa = opa;
  m.lmark = lmark;
  m.side = length_pt(s_margin);
  m.bottom = length_pt(t_margin);
  // The diameter is halved before it is converted, so the radius carries the rounding.
  m.radius = common::val(common::to_pt_abs_str(common::val(opa_dia) / 2));
  m.ring = length_pt(w_margin);
  return m;
}

void draw_opa(PdfEngine& pdf, const OpaMarks& m, double sheet_w, double sheet_h) {
  const double j = m.side, k = m.bottom, r = m.radius;
  // The margins run to the dot's rim, not its centre: side 10 and radius 5 on a 900 wide sheet put
  // centres at 15 and 885.
  const double centres[4][2] = {
      {j + r, k + r}, {sheet_w - j - r, k + r}, {j + r, sheet_h - k - r}, {sheet_w - j - r, sheet_h - k - r}};
  if (m.opa) {
    if (m.ring > 0) {
      pdf.SetFillColor(0, 0, 0, 0);
      // All white rings go down before the black dots, so a ring cannot paint over a neighbouring
      // dot.
      for (const auto& c : centres) pdf.DrawCircle(c[0], c[1], r + m.ring, PdfEngine::Fill);
    }
    pdf.SetFillColor(0, 0, 0, 1);
    for (const auto& c : centres) pdf.DrawCircle(c[0], c[1], r, PdfEngine::Fill);
  }
  if (m.lmark) {
    const double l = 2 * r;
    // The last two numbers are the directions in which the arms run, towards the inside of the
    // sheet. With side 10 and radius 5, the lower-left horizontal arm goes from 10 to 20.
    const double corners[4][4] = {
        {j, k, 1, 1}, {sheet_w - j, k, -1, 1}, {j, sheet_h - k, 1, -1}, {sheet_w - j, sheet_h - k, -1, -1}};
    pdf.SetStrokeColor(0, 0, 0, 1);
    for (const auto& c : corners) {
      pdf.MoveTo(c[0], c[1]);
      pdf.LineTo(c[0] + c[2] * l, c[1]);
      pdf.MoveTo(c[0], c[1]);
      pdf.LineTo(c[0], c[1] + c[3] * l);
    }
    pdf.StrokePath();
  }
}

// An empty default font name falls back to Helvetica, so callers get a usable name in either case.
std::string sheet_font() { return common::default_font.empty() ? "Helvetica" : common::default_font; }

void draw_side_lay(PdfEngine& pdf, const Cmyk& colour, double grid_bottom, double sheet_w, const std::string& font) {
  const double tick = mm(1), half = mm(0.5);
  const double long_tick = mm(25), short_tick = mm(20), label_gap = mm(25.5);
  pdf.SetStrokeColor(colour);
  pdf.SaveGraphicState();
  // The gauge's zero lies 4 mm inside the left edge and its scale runs outwards, so the 4.0 mark
  // falls on the sheet edge.
  pdf.TranslateCoords(mm(4), mm(30) + grid_bottom);
  pdf.SetFont(font, PdfEngine::StyleNormal, 5, true, 39);
  struct Label {
    double at;
    const char* first;
    const char* second;
    bool upper;
  };
  const Label labels[6] = {{0, "0.0", "8.0", true},         {mm(-4), "4.0", "4.0", true},
                           {mm(-8), "8.0", "0.0", true},    {mm(-0.5), "0.5", "8.5", false},
                           {mm(-4.5), "4.5", "4.5", false}, {mm(-8.5), "8.5", "0.5", false}};
  for (int g = 1; g <= 2; ++g) {
    pdf.SetLineWidth(0.25);
    // After eight steps of 2.83 the position is -22.64, whereas mm(-8) is -22.68, so labels and
    // last tick differ slightly.
    double s = 0;  // the 1 mm step is accumulated, rounding and all
    for (int t = 1; t <= 9; ++t) {
      const double len = t % 2 == 1 ? long_tick : short_tick;
      pdf.MoveTo(s, 0);
      pdf.LineTo(s, len);
      pdf.MoveTo(s - half, 0);
      pdf.LineTo(s - half, -len);
      s -= tick;
    }
    // The ticks are stroked before the width changes, because a path takes the width in force when
    // it is stroked.
    pdf.StrokePath();
    pdf.SetLineWidth(0.5);
    pdf.MoveTo(0, 0);
    pdf.LineTo(mm(-8.5), 0);
    pdf.MoveTo(mm(-8), long_tick);
    pdf.LineTo(-half, -long_tick);
    pdf.StrokePath();
    pdf.SetFillColor(0, 0, 0, 1);
    for (const Label& l : labels) {
      // The second gauge swaps the label order, so on both sheet edges the numbers grow outwards
      // from the sheet.
      const std::string text = g == 1 ? l.first : l.second;
      const double tw = pdf.GetTextWidth(text);
      const double y = l.upper ? label_gap : -label_gap - pdf.GetAscent();
      pdf.WriteText(l.at - tw / 2, y, text);
    }
    // Moves the origin to the right edge for the second pass; the restore after the loop undoes
    // both moves.
    pdf.TranslateCoords(sheet_w, 0);
  }
  pdf.RestoreGraphicState();
}

void draw_register_marks(PdfEngine& pdf, double x_left, double x_right, double y) {
  const double r = mm(3) / 2, a = mm(1);
  pdf.SetStrokeColor(cmyk_of("1 1 1 1"));
  pdf.SetLineWidth(0.25);
  pdf.DrawCircle(x_left, y, r, PdfEngine::Stroke);
  pdf.DrawCircle(x_right, y, r, PdfEngine::Stroke);
  // The arms reach 2.5 mm from the centre, 1 mm past the circle.
  for (double x : {x_left, x_right}) {
    pdf.MoveTo(x + r + a, y);
    pdf.LineTo(x - r - a, y);
    pdf.MoveTo(x, y - (a + r));
    pdf.LineTo(x, y + (a + r));
  }
  pdf.StrokePath();
}

}  // namespace imposition
