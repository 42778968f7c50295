#include "imposition/ups/ups_layout.h"

#include <utility>

#include "common/writer_support.h"
#include "imposition/common/cell_grid.h"
#include "imposition/common/sheet_marks.h"

namespace ups {

using imposition::centred_margin;
using imposition::fit_count;
using imposition::floor_count;
using imposition::length_pt;
using imposition::run_length;

namespace {

double plate_length(double in_unit) { return common::val(common::to_pt_abs_str(in_unit)); }

imposition::CellScaling scaling_of(const UpsJob& j) {
  imposition::CellScaling s;
  s.fit_page = j.fit_page;
  s.columns = j.columns;
  s.rows = j.rows;
  s.percent = j.percent;
  s.scale_x = j.scale_x;
  s.scale_y = j.scale_y;
  return s;
}

// The marks' reach beyond the cells, and the print width and height the program's own fits
// (print_) and counts (count_) may fill: never so much that the marks would run off the sheet.
double room_of(const UpsJob& j) { return imposition::mark_room(j.cut_marks, j.bll, j.blo); }
double print_x(const UpsJob& j) { return imposition::usable_length(j.opx, j.osx, room_of(j)); }
double print_y(const UpsJob& j) { return imposition::usable_length(j.opy, j.osy, room_of(j)); }
double count_x(const UpsJob& j) { return imposition::counting_length(j.opx, j.osx, room_of(j)); }
double count_y(const UpsJob& j) { return imposition::counting_length(j.opy, j.osy, room_of(j)); }

// A typed count stands; an empty field takes as many cells as fit.
long long typed_or_fit(const std::string& typed, double room, double gap, double cell) {
  return typed.empty() ? fit_count(room, gap, cell) : writer::count_of(typed);
}

// Typed margins replace the centred ones; a plate's gripper, with the mark room, then keeps
// the grid clear of the plate's edge.
void typed_margins(const UpsJob& j, bool gripper, double& plm, double& pbm) {
  if (!j.left_margin.empty()) plm = length_pt(j.left_margin);
  if (!j.bottom_margin.empty()) pbm = length_pt(j.bottom_margin);
  if (gripper && j.plate_index >= 1) {
    const double g = plate_length(j.pl_g) + j.bll + j.blo;
    if (g > pbm) pbm = g;
  }
}

}  // namespace

std::string plate_fit_error(const UpsJob& j) {
  if (j.plate_index < 1) return {};
  return imposition::plate_fit_error(plate_length(j.pl_x), plate_length(j.pl_y), plate_length(j.pl_o), j.osx, j.osy);
}

void prepare_sheet(UpsJob& j, double page_w, double page_h) {
  if (j.cut_marks) {
    j.bl = length_pt(j.bleed);
    j.bll = length_pt(j.bleed_length);
    j.blo = imposition::signed_length_pt(j.bleed_offset);
  } else {
    j.bl = j.bll = j.blo = 0;
  }
  j.ogx = length_pt(j.xg);
  j.ogy = length_pt(j.yg);
  const double m = j.bll + j.blo;
  const bool reserve = j.cut_marks && m > 0;
  if (j.auto_) {
    const double c = common::val(j.columns), r = common::val(j.rows);
    j.osx = (c - 1) * j.ogx + c * page_w + (reserve ? 2 * m : 0);
    j.osy = (r - 1) * j.ogy + r * page_h + (reserve ? 2 * m : 0);
    j.opx = j.osx;
    j.opy = j.osy;
  } else {
    j.osx = length_pt(j.sh_wd);
    j.osy = length_pt(j.sh_ht);
    j.opx = length_pt(j.prt_wd) + common::tolerance;
    j.opy = length_pt(j.prt_ht) + common::tolerance;
  }
  if (reserve) {
    j.opx -= 2 * m;
    j.opy -= 2 * m;
  }
}

imposition::SheetFrame StepLayout::frame(const UpsJob& job) const {
  imposition::SheetFrame f;
  f.osx = job.osx;
  f.osy = job.osy;
  f.plm = plm;
  f.pbm = pbm;
  f.cw = cw;
  f.ch = ch;
  f.ogx = ogx;
  f.ogy = ogy;
  f.ocol = ocol;
  f.orow = orow;
  return f;
}

std::string scale_copy(const UpsJob& j, double& w, double& h) {
  return imposition::scale_cell(scaling_of(j), print_x(j), print_y(j), length_pt(j.xg), length_pt(j.yg), w, h);
}

namespace {

// `turn_typed`: the grid's counts stay as they came, its pages turned.
std::string grid_of(const UpsJob& j, double w, double h, bool turn_typed, StepLayout& L) {
  L = StepLayout{};
  L.ogx = length_pt(j.xg);
  L.ogy = length_pt(j.yg);
  const double room = room_of(j), cx = count_x(j), cy = count_y(j);
  if (std::string refusal = imposition::scale_cell(scaling_of(j), print_x(j), print_y(j), L.ogx, L.ogy, w, h);
      !refusal.empty())
    return refusal;
  L.page_wd = w;
  L.page_ht = h;

  // Typed counts stand; a grid they make too large for the sheet is refused afterwards.
  L.ocol = typed_or_fit(j.columns, cx, L.ogx, w);
  L.orow = typed_or_fit(j.rows, cy, L.ogy, h);
  if (j.auto_rotate) {
    // Turned cells carry the gaps turned with them.
    L.rocol = fit_count(cx, L.ogy, h);
    L.rorow = fit_count(cy, L.ogx, w);
  }
  if (!turn_typed && L.rocol * L.rorow <= L.ocol * L.orow) {
    L.pmode = "p";
    L.cw = w;
    L.ch = h;
  } else {
    L.pmode = "l";
    if (!turn_typed) {
      L.ocol = L.rocol;
      L.orow = L.rorow;
    }
    std::swap(L.ogx, L.ogy);
    L.cw = h;
    L.ch = w;
  }
  L.plm = centred_margin(j.osx, L.ocol, L.cw, L.ogx);
  L.pbm = centred_margin(j.osy, L.orow, L.ch, L.ogy);
  if (L.ocol < 1 || L.orow < 1) return imposition::kSheetTooSmall;
  L.total = L.ocol * L.orow;

  if (j.mixed) {
    // Extra cells stand turned against the grid's: ch wide, cw high, gaps exchanged.
    L.aocol = floor_count(cx - run_length(L.ocol, L.cw, L.ogx), L.ch + L.ogy);
    if (L.aocol >= 1) {
      L.has_extra_columns = true;
      L.aorow = fit_count(cy, L.ogx, L.cw);
      L.plm = (j.osx - run_length(L.ocol, L.cw, L.ogx) - L.aocol * (L.ch + L.ogy)) / 2;
      L.total += L.aorow * L.aocol;
    } else if (L.aocol == 0) {
      L.aorow = floor_count(cy - run_length(L.orow, L.ch, L.ogy), L.cw + L.ogx);
      if (L.aorow >= 1) {
        L.has_extra_rows = true;
        L.aocol = fit_count(cx, L.ogy, L.ch);
        L.pbm = (j.osy - run_length(L.orow, L.ch, L.ogy) - L.aorow * (L.cw + L.ogx)) / 2;
      }
      L.total += L.aorow * L.aocol;
    }
  }
  if (L.total > kMaxCells) return kTooManyCells;

  typed_margins(j, true, L.plm, L.pbm);

  const bool spreading = j.centre_page || j.equal_margins;
  const bool extra = L.has_extra_columns || L.has_extra_rows;
  // Centre page spreads the sheet in equal shares, equal margins makes margins and gaps alike
  // (and wins when both are on); either keeps the marks on the sheet.
  const bool equal = j.equal_margins;
  auto spread = [&](double sheet, double cells, long long n, double& first) {
    return imposition::spread_cells(sheet, cells, n, equal, room, first);
  };
  if (spreading && !extra) {
    L.ogx = spread(j.osx, L.ocol * L.cw, L.ocol, L.plm);
    L.ogy = spread(j.osy, L.orow * L.ch, L.orow, L.pbm);
    return {};
  }
  if (spreading) {
    // The extra block is spread with the grid along the axis they share, so that neither
    // runs off the sheet; across it each is spread on its own.
    double first = 0;
    if (L.has_extra_columns) {
      L.ogx = spread(j.osx, L.ocol * L.cw + L.aocol * L.ch, L.ocol + L.aocol, L.plm);
      L.strip_gap_x = L.ogx;
      L.strip_x = L.plm + run_length(L.ocol, L.cw, L.ogx) + L.ogx;
      L.ogy = spread(j.osy, L.orow * L.ch, L.orow, L.pbm);
      L.strip_gap_y = spread(j.osy, L.aorow * L.cw, L.aorow, first);
      L.strip_y = first;
    } else {
      L.ogy = spread(j.osy, L.orow * L.ch + L.aorow * L.cw, L.orow + L.aorow, L.pbm);
      L.strip_gap_y = L.ogy;
      L.strip_y = L.pbm + run_length(L.orow, L.ch, L.ogy) + L.ogy;
      L.ogx = spread(j.osx, L.ocol * L.cw, L.ocol, L.plm);
      L.strip_gap_x = spread(j.osx, L.aocol * L.ch, L.aocol, first);
      L.strip_x = first;
    }
    return {};
  }
  if (L.has_extra_columns) {
    L.strip_gap_x = L.ogy;
    L.strip_gap_y = L.ogx;
    L.strip_x = L.plm + run_length(L.ocol, L.cw, L.ogx) + L.ogy;
    L.strip_y = centred_margin(j.osy, L.aorow, L.cw, L.ogx);
  } else if (L.has_extra_rows) {
    L.strip_gap_x = L.ogy;
    L.strip_gap_y = L.ogx;
    L.strip_y = L.pbm + run_length(L.orow, L.ch, L.ogy) + L.ogx;
    L.strip_x = centred_margin(j.osx, L.aocol, L.ch, L.ogy);
  }
  return {};
}

}  // namespace

namespace {

std::string placed_step(const UpsJob& j, double w, double h, bool turn_typed, StepLayout& L) {
  if (std::string refusal = grid_of(j, w, h, turn_typed, L); !refusal.empty()) return refusal;
  const double room = room_of(j);
  // A back mirrors its front about the sheet's centre line, so the front decides for both.
  const imposition::CellBlock grid{L.plm, L.pbm, run_length(L.ocol, L.cw, L.ogx), run_length(L.orow, L.ch, L.ogy)};
  if (!imposition::on_sheet(grid, room, j.osx, j.osy)) return imposition::kSheetTooSmall;
  if (L.has_extra_columns || L.has_extra_rows) {
    const imposition::CellBlock extra{L.strip_x, L.strip_y, run_length(L.aocol, L.ch, L.strip_gap_x),
                                      run_length(L.aorow, L.cw, L.strip_gap_y)};
    if (!imposition::on_sheet(extra, room, j.osx, j.osy)) return imposition::kSheetTooSmall;
  }
  return {};
}

}  // namespace

std::string layout_step(const UpsJob& j, double w, double h, StepLayout& L) {
  const std::string refusal = placed_step(j, w, h, false, L);
  // Rotate turns the pages of a grid that does not fit upright, when the same grid of turned
  // pages fits, though it gives no more cells than the grid turned pages would fill.
  if (refusal == imposition::kSheetTooSmall && j.auto_rotate && L.pmode == "p") {
    StepLayout turned;
    if (placed_step(j, w, h, true, turned).empty()) {
      L = turned;
      return {};
    }
  }
  return refusal;
}

void store(UpsJob& j, const StepLayout& L) {
  j.ogx = L.ogx;
  j.ogy = L.ogy;
  j.ocol = static_cast<int>(L.ocol);
  j.orow = static_cast<int>(L.orow);
  j.rocol = static_cast<int>(L.rocol);
  j.rorow = static_cast<int>(L.rorow);
  j.pmode = L.pmode;
  j.cw = L.cw;
  j.ch = L.ch;
  j.plm = L.plm;
  j.pbm = L.pbm;
  if (j.mixed) {
    j.aocol = static_cast<int>(L.aocol);
    j.aorow = static_cast<int>(L.aorow);
  }
  j.total = static_cast<int>(L.total);
}

std::string layout_work(const UpsJob& j, bool tumble, double w, double h, WorkLayout& L) {
  L = WorkLayout{};
  const std::string no_grid = tumble ? "Cannot impose for Work and Tumble on this sheet size."
                                     : "Cannot impose for Work and Turn on this sheet size.";
  const double cx = count_x(j), cy = count_y(j);
  std::string refusal = imposition::scale_cell(scaling_of(j), print_x(j), print_y(j), j.ogx, j.ogy, w, h);
  if (refusal == imposition::kSheetTooSmall) return no_grid;
  if (!refusal.empty()) return refusal;
  L.page_wd = w;
  L.page_ht = h;
  // Fronts and backs come in pairs: columns for a turn, rows for a tumble.
  auto paired = [](long long n) { return n % 2 != 0 ? n - 1 : n; };
  L.ocol = typed_or_fit(j.columns, cx, j.ogx, w);
  L.orow = typed_or_fit(j.rows, cy, j.ogy, h);
  if (tumble) L.orow = paired(L.orow);
  else L.ocol = paired(L.ocol);
  L.pmode = "P";
  L.cw = w;
  L.ch = h;
  if (j.auto_rotate) {
    L.rocol = typed_or_fit(j.columns, cx, j.ogx, h);
    L.rorow = typed_or_fit(j.rows, cy, j.ogy, w);
    if (tumble) L.rorow = paired(L.rorow);
    else L.rocol = paired(L.rocol);
    if (L.ocol * L.orow < L.rocol * L.rorow) {
      L.pmode = "L";
      L.ocol = L.rocol;
      L.orow = L.rorow;
      L.cw = h;
      L.ch = w;
    }
  }
  L.plm = centred_margin(j.osx, L.ocol, L.cw, j.ogx);
  L.pbm = centred_margin(j.osy, L.orow, L.ch, j.ogy);
  if (L.ocol < 1 || L.orow < 1) return no_grid;
  if (L.ocol * L.orow > kMaxCells) return kTooManyCells;
  // Only the work-and-turn sheet keeps clear of a plate's gripper.
  typed_margins(j, !tumble, L.plm, L.pbm);
  const imposition::CellBlock grid{L.plm, L.pbm, run_length(L.ocol, L.cw, j.ogx), run_length(L.orow, L.ch, j.ogy)};
  if (!imposition::on_sheet(grid, room_of(j), j.osx, j.osy)) return no_grid;
  return {};
}

void store(UpsJob& j, const WorkLayout& L) {
  j.ocol = static_cast<int>(L.ocol);
  j.orow = static_cast<int>(L.orow);
  if (j.auto_rotate) {
    j.rocol = static_cast<int>(L.rocol);
    j.rorow = static_cast<int>(L.rorow);
  }
  j.pmode = L.pmode;
  j.cw = L.cw;
  j.ch = L.ch;
  j.plm = L.plm;
  j.pbm = L.pbm;
}

void plan_slots(UpsJob& j, bool tumble, int page_count, const WorkLayout& L) {
  const long long cells = L.ocol * L.orow;
  const long long rem = page_count % cells;
  const long long pad = rem >= 1 ? cells - rem : 0;
  const int rot = j.p_r.size() > 1 ? j.p_r[1] : 0;
  int next = 1;
  for (long long k = 0; k < pad; ++k) {
    j.p_p.push_back(j.fill_blanks ? next : 0);
    j.p_w.push_back(L.page_wd);
    j.p_h.push_back(L.page_ht);
    j.p_r.push_back(rot);
    if (++next > page_count) next = 1;
  }
  const long long slots = page_count + pad;
  // A turn pairs slots across each row, a tumble up each column.
  const long long lines = tumble ? L.ocol : L.orow;
  const long long pairs = (tumble ? L.orow : L.ocol) / 2;
  j.ipage.clear();
  long long s = 1;
  while (s <= slots) {
    std::string sheet;
    for (long long line = 0; line < lines; ++line) {
      std::string fronts, backs;
      for (long long p = 0; p < pairs; ++p) {
        if (!fronts.empty()) {
          fronts += ' ';
          backs.insert(0, " ");
        }
        fronts += std::to_string(s);
        backs.insert(0, std::to_string(s + 1));
        s += 2;
      }
      sheet += ' ' + fronts + ' ' + backs;
    }
    j.ipage.push_back(sheet.substr(1));
  }
}

}  // namespace ups
