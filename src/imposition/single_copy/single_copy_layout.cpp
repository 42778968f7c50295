/*
 * Turns the typed settings and the page size into a SheetGeometry in points, or into a refusal
 * message. sheet_layout fixes the sheet and print area first, then the scale of the page, then the
 * cell counts and a possible quarter turn, then margins and gaps, and last checks that the grid
 * with its marks stays on the sheet for fronts and backs. Later steps read what earlier ones left
 * in the geometry, so their order matters. The SheetGeometry methods derive gaps and extents from
 * that result, and the writer uses the same methods to place cells.
 */
#include "imposition/single_copy/single_copy_layout.h"

#include <algorithm>
#include <cmath>

#include "imposition/common/cell_grid.h"
#include "imposition/common/sheet_marks.h"

namespace singlecopy {

namespace {

using imposition::length_pt;

// Also the answer when a page has no size, a typed count is below one or the finished grid leaves
// the sheet, not just when no cell fits.
const char* const kSheetSmall = imposition::kSheetTooSmall;
const char* const kNeedSizes = "Please specify Sheet size and Print area";
const char* const kNeedCounts = "Please enter the number of rows and/or columns";
const char* const kNeedAutoCounts = "Auto Page Size requires both rows and columns to be specified.";
const char* const kNeedSheets = "Number of sheets should be more than 0";
const char* const kNeedScale = "Scale should be more than 0";

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Takes an optional sign, digits and at most one point: "+.5" and "5." pass, while "1e3", "." and
// blank text do not.
bool is_number(const std::string& text) {
  const std::string t = trim(text);
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  bool digits = false, point = false;
  for (; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9') digits = true;
    else if (t[i] == '.' && !point) point = true;
    else return false;
  }
  return digits;
}

// A whole count from a typed number, kept within int.
int count_of(double v) {
  // NaN fails v > 0 and becomes 0. The clamp below has to come before the cast, because converting
  // a double outside int's range is undefined.
  if (!std::isfinite(v)) return v > 0 ? 1000000000 : 0;
  return static_cast<int>(std::clamp(std::trunc(v), -1e9, 1e9));
}

// The cells that fit: num / den rounded down, a rounding error short of a whole number counting
// as that number.
int fit_of(double num, double den) { return static_cast<int>(imposition::floor_count(num, den)); }

// One direction of the fit search over the lengths its fits (fx, fy) and counts (opx, opy) may
// fill. Returns the scale (1 = 100 %) or a value <= 0 when the search cannot reach enough cells.
double fit_search(bool by_columns, double sheets, double need, double fx, double fy, double opx, double opy, double ogx,
                  double ogy, double w, double h) {
  // A line is added before each trial, so the first scale tried is for two columns (or two rows).
  // One column of several rows is reached only by the row search, which is why the caller runs
  // both directions.
  long long rocol = 1, rorow = 1;
  double s = 0;
  // With at least one sheet, this many columns are enough as soon as a single row fits. Going past
  // the limit therefore means that no row ever fitted, and the loop ends.
  const long long limit = static_cast<long long>(std::ceil(need)) + 1;
  while (sheets * static_cast<double>(rocol) * static_cast<double>(rorow) < need) {
    if (by_columns) {
      if (++rocol > limit) return 0;
      // The scale at which rocol columns and their unscaled gaps fill fx: for fx 410, two columns,
      // a gap of 10 and w 100 it is ((410 - 10) / 2) / 100 = 2. Gaps that eat up the whole length
      // give zero or less and end the search.
      s = ((fx - (rocol - 1) * ogx) / rocol) / w;
      if (!(s > 0)) return 0;
      // May be 0 while the cells are still too high; the product is then 0 and the loop goes on to
      // more, smaller columns.
      rorow = fit_of(opy + ogy, s * h + ogy);
    } else {
      if (++rorow > limit) return 0;
      s = ((fy - (rorow - 1) * ogy) / rorow) / h;
      if (!(s > 0)) return 0;
      rocol = fit_of(opx + ogx, s * w + ogx);
    }
  }
  return s;
}

}  // namespace

// c must be below ocol, since the last column has no gap after it. A back reads the list from its
// far end so that its gaps lie behind the same front gaps: with four columns, c = 1 gives gax[0]
// on a front and gax[2] on a back.
double SheetGeometry::gap_after_column(int c, bool back) const {
  if (gax.empty()) return ogx;
  return back ? gax[static_cast<std::size_t>(ocol - c - 1)] : gax[static_cast<std::size_t>(c - 1)];
}

// Takes no side: backs are mirrored left to right, so the row gaps are the same on both.
double SheetGeometry::gap_after_row(int r) const { return gay.empty() ? ogy : gay[static_cast<std::size_t>(r - 1)]; }

double SheetGeometry::grid_width() const {
  double w = ocol * cw;
  for (int c = 1; c < ocol; ++c) w += gap_after_column(c, false);
  return w;
}

double SheetGeometry::grid_height() const {
  double h = orow * ch;
  for (int r = 1; r < orow; ++r) h += gap_after_row(r);
  return h;
}

std::string gutter_error(const std::string& field_caption, const std::string& text) {
  for (const std::string& entry : common::split(text, ',')) {
    if (!trim(entry).empty() && !is_number(entry))
      return "The " + field_caption + " entry \"" + entry + "\" is not a number.";
  }
  return {};
}

std::vector<double> gutter_list(const std::string& text, int gaps) {
  std::vector<double> out;
  if (text.find(',') == std::string::npos) return out;
  const common::StringList entries = common::split(text, ',');
  for (int i = 1; i <= gaps; ++i) {
    // The index stops at the last entry: "5,10" over four gaps gives 5, 10, 10, 10.
    const std::string& e = entries[std::min<std::size_t>(static_cast<std::size_t>(i), entries.size()) - 1];
    out.push_back(length_pt(e));
  }
  return out;
}

LayoutOutcome sheet_layout(const SingleCopyJob& job, long long pages, double page_w, double page_h, double largest_w,
                           double largest_h) {
  LayoutOutcome out;
  SheetGeometry& g = out.g;
  auto refuse = [&](const char* message) {
    out.error = message;
    return out;
  };
  const std::string& xg_text = job.xg;
  const std::string& yg_text = job.yg;
  // The comma expression stores the message and then returns the whole outcome, not the string.
  if (std::string e = gutter_error("Gutter X", xg_text); !e.empty()) return out.error = e, out;
  if (std::string e = gutter_error("Gutter Y", yg_text); !e.empty()) return out.error = e, out;

  // Cut-mark values and the room the marks take beside the grid.
  if (job.cut_marks) {
    // Without cut marks these three stay 0, so later sums that add them need no test of their own.
    g.bl = length_pt(job.bleed);
    g.bll = length_pt(job.bleed_length);
    g.blo = imposition::signed_length_pt(job.bleed_offset);
  }
  const double m = imposition::mark_room(job.cut_marks, g.bll, g.blo);

  g.ogx = length_pt(xg_text);
  g.ogy = length_pt(yg_text);

  const bool has_cols = !job.columns.empty(), has_rows = !job.rows.empty();
  const double typed_c = common::val(job.columns), typed_r = common::val(job.rows);
  if (job.auto_) {
    if (!(typed_c > 0) || !(typed_r > 0)) return refuse(kNeedAutoCounts);
    // Cells, the gaps between them and room for marks at both ends: two columns of 200 with a
    // gutter of 10 and mark room of 15 make 400 + 10 + 30 = 440.
    g.osx = typed_c * largest_w + (typed_c - 1) * g.ogx + 2 * m;
    g.osy = typed_r * largest_h + (typed_r - 1) * g.ogy + 2 * m;
    g.opx = g.osx;
    g.opy = g.osy;
  } else {
    if (!(common::val(job.sh_wd) > 0) || !(common::val(job.sh_ht) > 0) || !(common::val(job.prt_wd) > 0) ||
        !(common::val(job.prt_ht) > 0))
      return refuse(kNeedSizes);
    g.osx = length_pt(job.sh_wd);
    g.osy = length_pt(job.sh_ht);
    // The added tolerance keeps a grid that is as large as the print area from losing a cell to
    // rounding.
    g.opx = length_pt(job.prt_wd) + common::tolerance;
    g.opy = length_pt(job.prt_ht) + common::tolerance;
  }
  if (m > 0) {
    g.opx -= m;
    g.opy -= m;
  }
  if (!(g.osx > 0) || !(g.osy > 0)) return refuse(kNeedSizes);
  // What the program's own fits (fit_x, fit_y) and counts (count_x, count_y) may fill: the marks
  // stay on the sheet.
  const double fit_x = imposition::usable_length(g.opx, g.osx, m);
  const double fit_y = imposition::usable_length(g.opy, g.osy, m);
  const double count_x = imposition::counting_length(g.opx, g.osx, m);
  const double count_y = imposition::counting_length(g.opy, g.osy, m);
  // The page size is a divisor further down. Written as !(x > 0), the test refuses NaN as well as
  // zero and negative sizes.
  if (!(page_w > 0) || !(page_h > 0)) return refuse(kSheetSmall);
  // A typed count below one cell can hold no page.
  if ((has_cols && count_of(typed_c) < 1) || (has_rows && count_of(typed_r) < 1)) return refuse(kSheetSmall);

  g.scaled_w = page_w;
  g.scaled_h = page_h;
  // "Rotate" turns every page a quarter into its cell: fits and counts are made for the cell.
  const bool forced = job.auto_rotate && job.auto_rotate_caption == "Rotate";
  auto cell_w = [&] { return forced ? g.scaled_h : g.scaled_w; };
  auto cell_h = [&] { return forced ? g.scaled_w : g.scaled_h; };

  if (job.fit_to_page) {
    if (!has_cols && !has_rows) return refuse(kNeedCounts);
    // 100 stands in for a direction without a typed count, so the typed one decides. The smaller
    // factor wins because the page keeps its proportions: factors 1.5 and 1.2 give 1.2. Gutters
    // are not scaled.
    double fx = 100, fy = 100;
    if (has_cols) fx = fit_x / (typed_c * cell_w() + (typed_c - 1) * g.ogx);
    if (has_rows) fy = fit_y / (typed_r * cell_h() + (typed_r - 1) * g.ogy);
    const double f = fy < fx ? fy : fx;
    if (!(f > 0) || !std::isfinite(f)) return refuse(kSheetSmall);
    g.scaled_w *= f;
    g.scaled_h *= f;
  }

  const double sides = job.duplex ? 2 : 1;
  std::string scale_x = job.scale_x;
  bool percent = job.percent;
  if (job.fit_page) {
    const double sheets = common::val(job.no_pg);
    if (!(sheets >= 1)) return refuse(kNeedSheets);
    // Counted in front cells, as each one brings its back page along: 10 pages with duplex need 5.
    const double need = static_cast<double>(pages) / sides;
    long long found = 100;  // every page already fits at one cell per sheet
    if (sheets < need) {
      auto search = [&](bool by_columns) {
        return fit_search(by_columns, sheets, need, fit_x, fit_y, count_x, count_y, g.ogx, g.ogy, cell_w(), cell_h());
      };
      const double s1 = search(true), s2 = search(false);
      auto percent_of = [](double s) {
        return static_cast<long long>(std::floor(100 * s + imposition::kCountEpsilon));
      };
      found = s1 > 0 ? percent_of(s1) : 0;
      // The second direction is compared with the first after rounding down to a whole per cent.
      // With s1 = 0.707 and s2 = 0.72, found goes from 70 to 72. Rounding down keeps the cells
      // from outgrowing the count found.
      if (s2 > 0 && (s1 <= 0 || s2 > static_cast<double>(found) / 100)) found = percent_of(s2);
      if (found < 1) return refuse(kSheetSmall);
    }
    // The result goes through the scaling below as if it had been typed in per cent.
    scale_x = std::to_string(found);
    percent = true;
    out.found_scale = scale_x;
  }

  if (!scale_x.empty()) {
    const double x = common::val(scale_x);
    if (percent) {
      g.scaled_w = g.scaled_w * x / 100;
      if (job.scale_y.empty()) g.scaled_h = g.scaled_h * x / 100;
    } else {
      const double px = length_pt(scale_x);
      // The height must be worked out while scaled_w still holds the old width: a 200 x 300 page
      // set to a width of 100 becomes 100 x 150.
      if (job.scale_y.empty() && g.scaled_w > 0) g.scaled_h = g.scaled_h * px / g.scaled_w;
      g.scaled_w = px;
    }
  }
  if (!job.scale_y.empty()) {
    const double y = common::val(job.scale_y);
    if (percent) {
      g.scaled_h = g.scaled_h * y / 100;
      if (scale_x.empty()) g.scaled_w = g.scaled_w * y / 100;
    } else {
      const double py = length_pt(job.scale_y);
      if (scale_x.empty() && g.scaled_h > 0) g.scaled_w = g.scaled_w * py / g.scaled_h;
      g.scaled_h = py;
    }
  }
  if (!(g.scaled_w > 0) || !(g.scaled_h > 0) || !std::isfinite(g.scaled_w) || !std::isfinite(g.scaled_h))
    return refuse(kNeedScale);

  // n cells have only n - 1 gaps, so one gap is added to the length before dividing: cells of 200
  // with a gap of 10 in 410 give 420 / 210 = 2, where 410 / 210 would give 1.
  g.ocol = has_cols ? count_of(typed_c) : fit_of(count_x + g.ogx, g.ogx + cell_w());
  g.orow = has_rows ? count_of(typed_r) : fit_of(count_y + g.ogy, g.ogy + cell_h());

  int rocol = 0, rorow = 0;
  if (job.auto_rotate && job.auto_rotate_caption == "Auto Rotate") {
    rocol = fit_of(count_x + g.ogy, g.ogy + g.scaled_h);
    rorow = fit_of(count_y + g.ogx, g.ogx + g.scaled_w);
  }
  // Turning needs strictly more cells, so a tie stays upright. A 200 x 300 page on 600 x 400
  // without gutters fits 3 x 1 upright but 2 x 2 turned, and is turned. The product is taken in
  // long long because each count can reach 1000000000.
  if (static_cast<long long>(rocol) * rorow > static_cast<long long>(g.ocol) * g.orow) {
    g.turned = true;
    g.ocol = rocol;
    g.orow = rorow;
    std::swap(g.ogx, g.ogy);
    g.cw = g.scaled_h;
    g.ch = g.scaled_w;
  } else {
    g.cw = g.scaled_w;
    g.ch = g.scaled_h;
  }
  // The counts were already made for the swapped cell through cell_w and cell_h, so only the cell
  // size changes here. scaled_w and scaled_h stay the page's own, as the writer places the page at
  // that size after turning.
  if (forced) {
    g.forced_turn = true;
    g.cw = g.scaled_h;
    g.ch = g.scaled_w;
  }

  if (g.ocol <= 0 || g.orow <= 0) return refuse(kSheetSmall);
  if (static_cast<long long>(g.ocol) * g.orow > kMaxCellsPerSide)
    return refuse("Too many pages on one sheet side: at most 100000 cells.");

  const double free_x = g.osx - g.ocol * g.cw - (g.ocol - 1) * g.ogx;
  g.plm = free_x / 2;
  g.pbm = (g.osy - g.orow * g.ch - (g.orow - 1) * g.ogy) / 2;
  if (!job.left_margin.empty()) g.plm = length_pt(job.left_margin);
  // The back's left margin is the front's right margin, so both grids meet through the paper: with
  // 100 free and 30 on the left, backs start at 70.
  g.plmb = job.duplex ? free_x - g.plm : g.plm;
  if (!job.bottom_margin.empty()) g.pbm = length_pt(job.bottom_margin);
  if (job.plate) {
    const double p = length_pt(common::number_text(job.pl_g)) + g.bll + g.blo;
    if (p > g.pbm) g.pbm = p;
  }
  // Centre page spreads the sheet in equal shares, equal margins makes margins and gaps alike
  // (and wins when both are on); either keeps the marks on the sheet.
  if (job.centre_page || job.equal_margins) {
    g.ogx = imposition::spread_cells(g.osx, g.ocol * g.cw, g.ocol, job.equal_margins, m, g.plm);
    g.plmb = g.plm;
    g.ogy = imposition::spread_cells(g.osy, g.orow * g.ch, g.orow, job.equal_margins, m, g.pbm);
  }

  g.gax = gutter_list(xg_text, g.ocol - 1);
  // A list replaces the single gap, so the margins are worked out again from its real sum: a 1000
  // sheet with three columns of 200 and gaps 10 and 20 gets (1000 - 600 - 30) / 2 = 185. The comma
  // test covers a one-column grid, whose list is empty.
  if (!g.gax.empty() || xg_text.find(',') != std::string::npos) {
    double sum = 0;
    for (double v : g.gax) sum += v;
    if (job.left_margin.empty()) g.plm = (g.osx - g.ocol * g.cw - sum) / 2;
    g.plmb = job.duplex ? g.osx - g.ocol * g.cw - sum - g.plm : g.plm;
  }
  g.gay = gutter_list(yg_text, g.orow - 1);
  if (!g.gay.empty() || yg_text.find(',') != std::string::npos) {
    double sum = 0;
    for (double v : g.gay) sum += v;
    if (job.bottom_margin.empty()) g.pbm = (g.osy - g.orow * g.ch - sum) / 2;
  }

  // Typed counts and margins stand as typed; a grid they put off the sheet is refused.
  for (bool back : {false, true}) {
    const imposition::CellBlock grid{g.grid_left(back), g.pbm, g.grid_width(), g.grid_height()};
    if (!imposition::on_sheet(grid, m, g.osx, g.osy)) return refuse(kSheetSmall);
  }
  return out;
}

}  // namespace singlecopy
