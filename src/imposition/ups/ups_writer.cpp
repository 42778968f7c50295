/*
 * Turns one input file into an imposed PDF. A step-and-repeat run repeats each input page over its
 * own output sheet, while a work-and-turn or work-and-tumble run deals the pages into the paired
 * slots of one shared grid. Both paths check the settings, open the input, read the page sizes,
 * prepare the sheet and lay out the grid before they draw, so a refusal comes before the first
 * sheet. Drawing goes from under to over: new page, lower furniture, cells with their marks, upper
 * furniture. The UpsJob carries sizes and grid between these steps and keeps the grid for the
 * result message.
 */
#include "imposition/ups/ups_writer.h"

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/progress.h"
#include "common/prompter.h"
#include "common/writer_support.h"
#include "imposition/common/cell_grid.h"
#include "imposition/common/sheet_furniture.h"
#include "imposition/common/sheet_marks.h"
#include "imposition/ups/ups_layout.h"
#include "pdf/pdf_engine.h"

namespace ups {

using imposition::CellEdges;
using imposition::length_pt;

namespace {

// Step layouts use "p" and "l", work layouts "P" and "L"; ignoring case lets one test serve both.
bool portrait(const std::string& pmode) { return common::equals_ci(pmode, "p"); }

// Reads every page's shown size and rotation into p_w, p_h, p_r (element 0 a placeholder);
// "" or the refusal of a page without a size.
std::string read_sizes(UpsJob& j, PdfEngine& pdf, int n, Progress& progress) {
  // Starts the lists afresh, so sizes from the previous file are gone. The placeholder lets page p
  // sit at index p; plan_slots may later append filler slots behind the last page.
  j.p_w.assign(1, 0);
  j.p_h.assign(1, 0);
  j.p_r.assign(1, 0);
  j.p_w.reserve(n + 1);
  j.p_h.reserve(n + 1);
  j.p_r.reserve(n + 1);
  for (int p = 1; p <= n; ++p) {
    if (std::string refusal = writer::sizeless_refusal(pdf, p, j.pdf_in); !refusal.empty()) return refusal;
    double w = 0, h = 0;
    writer::shown_size(pdf, p, w, h);
    j.p_w.push_back(w);
    j.p_h.push_back(h);
    j.p_r.push_back(writer::normal_rotation(pdf.GetInOrientation(p)));
    progress.yield();
  }
  return {};
}

// Sizes that differ by no more than the tolerance count as equal, so rounding does not cause a
// refusal.
bool differ(double a, double b) { return std::abs(a - b) > common::tolerance; }

// Names the page and its predecessor. This also holds where pages are compared with page 1: if
// page 5 is the first to differ, page 4 has already passed as page 1's size.
std::string size_message(int page) {
  return "Pages " + std::to_string(page - 1) + " and " + std::to_string(page) + " are of different sizes.";
}

imposition::SheetFurniture furniture_of(const UpsJob& j, bool work, bool tumble) {
  imposition::SheetFurniture f;
  f.job_color_picker = j.job_color_picker;
  f.job_color = j.job_color;
  f.sheet_outline = j.sheet_outline;
  f.cut_mark_color = j.cut_mark_color;
  f.sheet_centre = j.sheet_centre;
  f.centre_line_only = work;
  f.r_mark = j.r_mark;
  f.r_offset = length_pt(j.r_offset);
  f.top_strip = j.top_strip;
  f.side_lay = j.side_lay;
  f.job_desc = j.job_desc;
  // A tumble sheet takes a fixed size of 10 here and ignores the typed one.
  f.job_desc_size = tumble ? 10 : common::val(j.job_desc_size);
  f.opa = imposition::opa_marks(j.opa, j.lmark, j.opa_dia, j.s_margin, j.t_margin, j.w_margin);
  f.plate_desc = j.plate_desc;
  f.plate_desc_size = common::val(j.plate_desc_size);
  f.file_name = writer::file_name(j.pdf_in);
  return f;
}

// A new output page: the sheet, or the plate with the sheet's origin moved onto it.
bool begin_sheet(PdfEngine& pdf, const UpsJob& j) {
  // The page must exist before its colour space and size are set. With a plate, the sheet is
  // centred across it and raised by pl_o: a plate 800 pt wide and a sheet of 700 pt move the
  // origin 50 pt right. Later drawing can then use sheet coordinates in both cases.
  if (!pdf.Append() || !pdf.SetColorSpace(PdfEngine::DeviceCMYK)) return false;
  if (j.plate_index >= 1) {
    const double w = common::val(common::to_pt_abs_str(j.pl_x));
    const double h = common::val(common::to_pt_abs_str(j.pl_y));
    const double o = common::val(common::to_pt_abs_str(j.pl_o));
    return pdf.SetPageWidth(w) && pdf.SetPageHeight(h) && pdf.TranslateCoords((w - j.osx) / 2, o);
  }
  return pdf.SetPageWidth(j.osx) && pdf.SetPageHeight(j.osy);
}

// "" or the refusal of the output page begin_sheet would make.
std::string sheet_size_refusal(const UpsJob& j) {
  // Tests the same width and height that begin_sheet sets, so the two must change together. Call
  // it after prepare_sheet, which computes osx and osy.
  if (j.plate_index >= 1)
    return writer::page_size_refusal("The plate", common::val(common::to_pt_abs_str(j.pl_x)),
                                     common::val(common::to_pt_abs_str(j.pl_y)));
  return writer::page_size_refusal("The sheet", j.osx, j.osy);
}

// Places a copy of pw x ph turned by `turn` into the cell_w x cell_h cell at (x, y), centred
// (a back a little smaller than its front stays centred on the front's cell).
bool place(PdfEngine& pdf, int tmpl, double x, double y, double cell_w, double cell_h, int turn, double pw, double ph) {
  // A quarter turn exchanges the sides the copy covers. A 290 x 190 copy turned 90 covers 190 x
  // 290, so in a 200 x 300 cell it moves in by 5 both ways. `turn` must already be reduced below
  // 360, as 360 would miss the unturned case below.
  const bool quarter = turn % 180 == 90;
  const double bw = quarter ? ph : pw, bh = quarter ? pw : ph;
  x += (cell_w - bw) / 2;
  y += (cell_h - bh) / 2;
  if (turn == 0) return pdf.PlaceTemplateEx(tmpl, x, y, pw, ph);
  // The saved state confines the shift and rotation to this copy. The restore stands first in the
  // return expression so that it also runs after a failed placement; otherwise later cells would
  // inherit the turned coordinates.
  pdf.SaveGraphicState();
  pdf.TranslateCoords(x, y);
  common::rotate_coords(pdf, turn, pw, ph);
  const bool placed = pdf.PlaceTemplateEx(tmpl, 0, 0, pw, ph);
  return pdf.RestoreGraphicState() && placed;
}

// Needs prepare_sheet first, which sets the three lengths, or zeroes them when cut marks are off.
imposition::CutMarkStyle mark_style(const UpsJob& j) {
  imposition::CutMarkStyle s;
  s.bl = j.bl;
  s.bll = j.bll;
  s.blo = j.blo;
  s.colour = imposition::cmyk_of(j.cut_mark_color);
  return s;
}

std::string plate_error(const UpsJob& j) {
  if (j.plate_index < 1) return {};
  if (common::val(common::to_pt_abs_str(j.pl_x)) <= 0 || common::val(common::to_pt_abs_str(j.pl_y)) <= 0)
    return "The chosen plate has no size.";
  return {};
}

// One step-and-repeat sheet; false when the engine could not place a copy.
bool lay_sheet(PdfEngine& pdf, UpsJob& j, const StepLayout& L, int page, int tmpl, double cell_w, double cell_h,
               const imposition::CutMarkStyle& marks, Progress& progress) {
  const bool back = j.duplex && page % 2 == 0;
  // flip_back goes by the page number alone (a script may set it without duplex).
  const bool flipped = page % 2 == 0 && j.flip_back;
  const long long fold_h = writer::count_of(j.fold_h), fold_v = writer::count_of(j.fold_v);
  const bool p = portrait(L.pmode);
  const double pw = L.page_wd, ph = L.page_ht;

  // Backs start from the mirrored right end and walk left, so column n lies behind column n of the
  // front. On a 600 wide sheet with margin 50 and cells 200 wide, column 1 is at 50 on the front
  // and at 350 on the back, which is 50 from the other edge. Rows run upwards on both sides.
  j.fb = back ? "b" : "f";
  double y = L.pbm;
  for (long long row = 1; row <= L.orow; ++row) {
    double x = back ? j.osx - L.plm - cell_w : L.plm;
    for (long long col = 1; col <= L.ocol; ++col) {
      // A back turned over sideways shows its cells mirrored left to right: a turned copy's head,
      // which lies at a side, needs a half turn there to meet its front's head.
      int turn = p ? (flipped ? 180 : 0) + (j.head && row % 2 == 0 ? 180 : 0)
                   : 90 + (back ? 180 : 0) + (flipped ? 180 : 0) + (j.head && col % 2 == 0 ? 180 : 0);
      // The half turns can add up to a full circle: an upright flipped copy in an even row with
      // `head` on gets 180 + 180, which must reach place as 0.
      if (!place(pdf, tmpl, x, y, cell_w, cell_h, turn % 360, pw, ph)) return false;
      // Fold counts belong to the page, not the sheet, so turned cells exchange them. The edges
      // need `back` because column 1 is then the rightmost.
      if (j.cut_marks)
        imposition::draw_cell_marks(pdf, marks, x, y, cell_w, cell_h,
                                    imposition::grid_edges(back, col, row, L.ocol, L.orow, j.inner),
                                    p ? fold_v : fold_h, p ? fold_h : fold_v);
      x = back ? x - L.ogx - cell_w : x + cell_w + L.ogx;
      progress.yield();
    }
    y += cell_h + L.ogy;
    progress.yield();
  }

  // Extra cells are cell_h wide and cell_w high: across the grid's turned cells they stand
  // turned a quarter, beside upright grid cells they stand upright.
  const int extra_turn = p ? (back && !j.flip_back ? 270 : 90) : (back && j.flip_back ? 180 : 0);
  // Extra cells stand turned against the grid's cells, so their fold counts are exchanged the
  // other way round from those in the loop above.
  const long long xv = p ? fold_h : fold_v, xh = p ? fold_v : fold_h;
  if (L.has_extra_columns) {
    // A back's block mirrors the front's, also beside a typed left margin.
    double x = back ? j.osx - L.strip_x - (L.aocol - 1) * (cell_h + L.strip_gap_x) - cell_h : L.strip_x;
    // Unlike the grid, this block is walked left to right on a back too, from its mirrored left
    // end. With a sheet of 1000, strip_x 700 and two columns 100 wide with a gap of 10, the front
    // covers 700 to 910 and the back starts at 90 and ends at 300.
    for (long long col = 1; col <= L.aocol; ++col) {
      double cy = L.strip_y;
      for (long long row = 1; row <= L.aorow; ++row) {
        if (!place(pdf, tmpl, x, cy, cell_h, cell_w, extra_turn, pw, ph)) return false;
        if (j.cut_marks) {
          CellEdges e;
          // The side facing the grid gets no marks unless `inner` is on. The grid lies left of the
          // block on a front and right of it on a back, so the outer edge is the last column's
          // right or the first column's left.
          e.left = j.inner || (back && col == 1);
          e.right = j.inner || (!back && col == L.aocol);
          e.bottom = j.inner || row == 1;
          e.top = j.inner || row == L.aorow;
          imposition::draw_cell_marks(pdf, marks, x, cy, cell_h, cell_w, e, xv, xh);
        }
        cy += cell_w + L.strip_gap_y;
        progress.yield();
      }
      x += cell_h + L.strip_gap_x;
      progress.yield();
    }
  }
  if (L.has_extra_rows) {
    // The block lies above the grid on both sides of the paper; only the horizontal direction is
    // mirrored.
    double cy = L.strip_y;
    for (long long row = 1; row <= L.aorow; ++row) {
      double x = back ? j.osx - L.strip_x - cell_h : L.strip_x;
      for (long long col = 1; col <= L.aocol; ++col) {
        if (!place(pdf, tmpl, x, cy, cell_h, cell_w, extra_turn, pw, ph)) return false;
        if (j.cut_marks) {
          CellEdges e;
          // Column 1 is leftmost on a front and rightmost on a back, since a back is walked
          // leftwards here. The outer left and right edges change columns with it.
          e.left = j.inner || (!back && col == 1) || (back && col == L.aocol);
          e.right = j.inner || (!back && col == L.aocol) || (back && col == 1);
          // The bottom edge faces the grid, so it has marks just with `inner`, even in the first
          // row.
          e.bottom = j.inner;
          e.top = j.inner || row == L.aorow;
          imposition::draw_cell_marks(pdf, marks, x, cy, cell_h, cell_w, e, xv, xh);
        }
        x = back ? x - L.strip_gap_x - cell_h : x + cell_h + L.strip_gap_x;
        progress.yield();
      }
      cy += cell_w + L.strip_gap_y;
      progress.yield();
    }
  }
  return true;
}

// Returns false so that a caller can show the message and give up in one statement.
bool refused(Prompter& ui, const std::string& message) {
  ui.message(message);
  return false;
}

// Names the output, refuses settings no file can take and opens the input: its page count,
// below 1 after a message.
int open_job(UpsJob& j, PdfEngine& pdf, Prompter& ui) {
  // The settings are checked before the input is opened, so a refusal here leaves no document
  // open. The 0 it returns falls under the callers' test for fewer than one page.
  j.pdf_out = writer::output_path(j.pdf_in, "_ups.pdf");
  if (writer::refuse(ui, ups_settings_error(j))) return 0;
  return writer::open_input(pdf, ui, j.pdf_in, j.pdf_out);
}

// Work and turn (tumble = false) or work and tumble.
bool write_work(UpsJob& j, bool tumble, PdfEngine& pdf, Prompter& ui, Progress& progress) {
  const int n = open_job(j, pdf, ui);
  if (n < 1) return false;
  PdfDocumentGuard guard(pdf);
  // Slots are paired as s and s + 1, a front and its back, so pages must come in twos.
  if (n % 2 == 1) return refused(ui, "Page count is not even.");

  progress.caption("Reading page sizes.");
  progress.setValue(0);
  progress.setMaximum(n);
  progress.setVisible(true);
  if (writer::refuse(ui, read_sizes(j, pdf, n, progress))) return false;
  // p_p maps a slot to its page. Slot 0 maps to page 0, which means an empty cell, and plan_slots
  // appends the fillers after the real pages.
  j.p_p.assign(1, 0);
  j.p_p.reserve(n + 1);
  for (int p = 1; p <= n; ++p) {
    j.p_p.push_back(p);
    // One grid and one copy size serve the whole file, so the pages are held against page 1 and
    // not against their neighbour.
    if (p > 1 && (differ(j.p_w[p], j.p_w[1]) || differ(j.p_h[p], j.p_h[1]))) return refused(ui, size_message(p));
  }
  double widest = 0, highest = 0;
  imposition::largest_page(j.p_w, j.p_h, widest, highest);
  // The order matters: the sheet, gaps and mark room computed here are read by both size checks
  // and by layout_work.
  prepare_sheet(j, widest, highest);
  if (writer::refuse(ui, sheet_size_refusal(j))) return false;
  if (std::string refusal = plate_fit_error(j); !refusal.empty()) return refused(ui, refusal);
  WorkLayout L;
  if (std::string refusal = layout_work(j, tumble, j.p_w[1], j.p_h[1], L); !refusal.empty())
    return refused(ui, refusal);
  store(j, L);
  // Must follow layout_work, which refuses a grid without cells, because the plan divides by
  // columns x rows. With 4 x 2 cells, 20 pages leave a remainder of 4, so 4 fillers make 24 slots
  // on 3 sheets.
  plan_slots(j, tumble, n, L);
  if (!writer::within_page_cap(ui, static_cast<long long>(j.ipage.size()))) return false;

  imposition::ColourBarForms bars;
  auto furniture = furniture_of(j, true, tumble);
  furniture.bar_forms = &bars;
  const auto marks = mark_style(j);
  const long long fold_h = writer::count_of(j.fold_h), fold_v = writer::count_of(j.fold_v);
  const bool p = portrait(L.pmode);
  const long long sheets = static_cast<long long>(j.ipage.size());
  std::vector<int> tmpl(n + 1, -1);  // one form per page, whatever number of cells show it

  progress.caption("Laying out pages.");
  progress.setValue(0);
  progress.setMaximum(static_cast<int>(sheets - 1));
  progress.setVisible(true);
  for (long long si = 0; si < sheets; ++si) {
    progress.setValue(static_cast<int>(si));
    if (!begin_sheet(pdf, j)) return writer::fail_output(pdf, ui, j.pdf_out);
    // A work layout has no gaps of its own; they come from the job, as prepare_sheet left them.
    const imposition::SheetFrame frame{j.osx, j.osy, L.plm, L.pbm, L.cw, L.ch, j.ogx, j.ogy, L.ocol, L.orow};
    imposition::furniture_under(pdf, furniture, frame, si + 1, sheets);
    const common::StringList fields = common::split(j.ipage[si], ' ');
    // The index-th slot of the sheet's list goes into the cell at (col, row).
    auto cell = [&](long long index, long long col, long long row) {
      // `index` counts from 1. A position beyond the list, or a slot outside p_p, falls back to
      // slot 0 and so leaves the cell empty.
      long long slot = index <= static_cast<long long>(fields.size()) ? writer::count_of(fields[index - 1]) : 0;
      if (slot < 0 || slot >= static_cast<long long>(j.p_p.size())) slot = 0;
      const int page = j.p_p[slot];
      // An empty cell is no failure: it gets neither a copy nor cut marks, and the sheet goes on.
      if (page <= 0) return true;
      if (tmpl[page] < 0) tmpl[page] = writer::shown_template(pdf, page);
      if (tmpl[page] < 0) return false;
      const double x = L.plm + (col - 1) * (L.cw + j.ogx);
      const double y = L.pbm + (row - 1) * (L.ch + j.ogy);
      int turn = 0;
      if (tumble) {
        // The row count is even, so of 4 rows, 3 and 4 are the upper half that backs the lower
        // one. Upright copies there get a half turn, which flip_back cancels (180 + 180); copies
        // turned a quarter keep 90, and flip_back makes them 270.
        const bool upper = row > L.orow / 2.0;
        turn = (p ? 0 : 90) + (upper && p ? 180 : 0) + (upper && j.flip_back ? 180 : 0);
      } else {
        // The right half backs the left. Turned copies stand at 90 on the left and 270 on the
        // right, or the reverse with `head`; flip_back undoes that difference. Upright copies
        // differ between the halves just with flip_back.
        const bool right = col > L.ocol / 2.0;
        turn = (p ? 0 : (j.head ? 270 : 90)) + (right && !p ? 180 : 0) + (right && j.flip_back ? 180 : 0);
      }
      if (!place(pdf, tmpl[page], x, y, L.cw, L.ch, turn % 360, L.page_wd, L.page_ht)) return false;
      if (j.cut_marks) {
        // Fronts and backs share this side of the sheet, so the grid counts as a front throughout
        // and its columns are not mirrored.
        j.fb = "f";
        imposition::draw_cell_marks(pdf, marks, x, y, L.cw, L.ch,
                                    imposition::grid_edges(false, col, row, L.ocol, L.orow, j.inner),
                                    p ? fold_v : fold_h, p ? fold_h : fold_v);
      }
      progress.yield();
      return true;
    };
    // A turn lists its slots row by row, a tumble column by column.
    bool placed = true;
    // The index must follow the order in which plan_slots wrote the list. For a turn on 4 x 2
    // cells the first sheet reads 1 3 4 2 5 7 8 6: column 2 of row 2 is position 6, slot 7, and
    // its mirror, column 3, is position 7, slot 8.
    if (tumble) {
      for (long long col = 1; col <= L.ocol && placed; ++col)
        for (long long row = 1; row <= L.orow && placed; ++row) placed = cell((col - 1) * L.orow + row, col, row);
    } else {
      for (long long row = 1; row <= L.orow && placed; ++row)
        for (long long col = 1; col <= L.ocol && placed; ++col) placed = cell((row - 1) * L.ocol + col, col, row);
    }
    if (!placed) return writer::fail_output(pdf, ui, j.pdf_out);
    imposition::furniture_over(pdf, furniture, frame, si + 1, sheets);
    progress.yield();
  }
  progress.caption(tumble ? "Writing PDF" : "Writing PDF.");
  progress.setValue(0);
  progress.setVisible(false);
  guard.commit();
  return writer::close_output(pdf, ui, j.pdf_out);
}

}  // namespace

// Returns "" or the first refusal found, without needing the input file. Lengths are compared as
// typed, which works because they share the current unit.
std::string ups_settings_error(const UpsJob& j) {
  if (!j.auto_) {
    if (common::val(j.sh_wd) <= 0 || common::val(j.sh_ht) <= 0 || common::val(j.prt_wd) <= 0 ||
        common::val(j.prt_ht) <= 0)
      return "Please specify Sheet size and Print area";
    if (common::val(j.prt_wd) > common::val(j.sh_wd) || common::val(j.prt_ht) > common::val(j.sh_ht))
      return "Improper Print area";
  } else if (common::val(j.rows) == 0 || common::val(j.columns) == 0) {
    // The automatic sheet is computed from columns x rows, so neither may be left to "as many as
    // fit".
    return "Auto Page Size requires both rows and columns to be specified.";
  }
  // Applies to both kinds of sheet: a count of -3 passes the test for zero above and is caught
  // here.
  if (common::val(j.rows) < 0 || common::val(j.columns) < 0)
    return "The number of rows and columns cannot be negative.";
  if (std::string e = imposition::fold_marks_error(j.fold_h, j.fold_v); !e.empty()) return e;
  return plate_error(j);
}

bool write_pdf(UpsJob& j, PdfEngine& pdf, Prompter& ui, Progress& progress) {
  const int n = open_job(j, pdf, ui);
  if (n < 1) return false;
  PdfDocumentGuard guard(pdf);
  if (!writer::within_page_cap(ui, n)) return false;  // one sheet per page

  progress.caption("Reading page sizes.");
  if (writer::refuse(ui, read_sizes(j, pdf, n, progress))) return false;
  // A back reuses its front's grid, so the two must match in size. Different pairs may differ, and
  // a last odd page stays without a back.
  if (j.duplex) {
    for (int p = 2; p <= n; p += 2)
      if (differ(j.p_w[p], j.p_w[p - 1]) || differ(j.p_h[p], j.p_h[p - 1])) return refused(ui, size_message(p));
  }
  double widest = 0, highest = 0;
  imposition::largest_page(j.p_w, j.p_h, widest, highest);
  prepare_sheet(j, widest, highest);
  if (writer::refuse(ui, sheet_size_refusal(j))) return false;
  if (std::string refusal = plate_fit_error(j); !refusal.empty()) return refused(ui, refusal);

  // Every sheet is laid out before anything is written, so a refusal leaves no output.
  std::vector<StepLayout> layouts(n + 1);
  for (int p = 1; p <= n; ++p) {
    StepLayout& L = layouts[p];
    if (j.duplex && p % 2 == 0) {
      // A back lies on its front's grid so that every cell backs up its front.
      L = layouts[p - 1];
      // The sizes may still differ within the tolerance, so the back's copy is scaled for itself;
      // place centres it in the front's cell.
      double w = j.p_w[p], h = j.p_h[p];
      if (std::string refusal = scale_copy(j, w, h); !refusal.empty()) return refused(ui, refusal);
      L.page_wd = w;
      L.page_ht = h;
    } else if (std::string refusal = layout_step(j, j.p_w[p], j.p_h[p], L); !refusal.empty()) {
      return refused(ui, refusal);
    }
  }

  imposition::ColourBarForms bars;
  auto furniture = furniture_of(j, false, false);
  furniture.bar_forms = &bars;
  const auto marks = mark_style(j);
  // The last sheet drawn of each side (front or back, flipped or not) with the texts it shows:
  // a sheet laid out as it was shows only another page, and is made from it, not drawn again.
  struct Drawn {
    int sheet = 0, tmpl = -1;
    std::string texts;
  };
  // The key is (back, flipped), because lay_sheet turns and mirrors cells by these two and the
  // layout alone does not tell them apart.
  std::map<std::pair<bool, bool>, Drawn> drawn;
  progress.caption("Laying out pages.");
  progress.setValue(0);
  progress.setMaximum(n);
  progress.setVisible(true);
  for (int p = 1; p <= n; ++p) {
    progress.setValue(p);
    const StepLayout& L = layouts[p];
    // Done for reused sheets as well, so after the loop the job holds the last page's grid, which
    // result_message reports.
    store(j, L);
    const int tmpl = writer::shown_template(pdf, p);
    if (tmpl < 0) return writer::fail_output(pdf, ui, j.pdf_out);
    const auto side = std::make_pair(j.duplex && p % 2 == 0, p % 2 == 0 && j.flip_back);
    // A description that shows the page number gives a new text for each page, and so forces the
    // sheet to be drawn anew.
    const std::string texts = imposition::expand_placeholders(furniture.job_desc, furniture.file_name, p, n) + '\n' +
                              imposition::expand_placeholders(furniture.plate_desc, furniture.file_name, p, n);
    // AppendPageLike stands last in the condition so that it runs just when side, texts and layout
    // agree. If it returns false, the sheet is drawn in full below.
    if (auto it = drawn.find(side); it != drawn.end() && it->second.texts == texts && layouts[it->second.sheet] == L &&
                                    pdf.AppendPageLike(it->second.sheet, it->second.tmpl, tmpl)) {
      // lay_sheet is skipped on this path, so the side it would have recorded is set here.
      j.fb = side.first ? "b" : "f";
      progress.yield();
      continue;
    }
    // With one output sheet per input page, p is also the number of the output page to copy from
    // later.
    drawn[side] = Drawn{p, tmpl, texts};
    if (!begin_sheet(pdf, j)) return writer::fail_output(pdf, ui, j.pdf_out);
    const auto frame = L.frame(j);
    imposition::furniture_under(pdf, furniture, frame, p, n);
    if (!lay_sheet(pdf, j, L, p, tmpl, L.cw, L.ch, marks, progress)) return writer::fail_output(pdf, ui, j.pdf_out);
    imposition::furniture_over(pdf, furniture, frame, p, n);
    progress.yield();
  }
  progress.caption("Writing PDF.");
  progress.setValue(0);
  progress.setVisible(false);
  guard.commit();
  return writer::close_output(pdf, ui, j.pdf_out);
}

bool write_turn(UpsJob& job, PdfEngine& pdf, Prompter& ui, Progress& progress) {
  return write_work(job, false, pdf, ui, progress);
}

bool write_tumble(UpsJob& job, PdfEngine& pdf, Prompter& ui, Progress& progress) {
  return write_work(job, true, pdf, ui, progress);
}

// Turn wins if both options are set; with neither, the file is stepped and repeated.
bool write_file(UpsJob& job, PdfEngine& pdf, Prompter& ui, Progress& progress) {
  if (job.turn) return write_turn(job, pdf, ui, progress);
  if (job.tumble) return write_tumble(job, pdf, ui, progress);
  return write_pdf(job, pdf, ui, progress);
}

// For several files just the count is reported. For one, a mixed layout gives its total, since
// columns and rows would leave out the extra cells.
std::string result_message(const UpsJob& j, int files) {
  if (files > 1) return std::to_string(files) + " files imposed.";
  const std::string name = writer::file_name(j.pdf_out);
  if (j.mixed) return name + " file created with " + std::to_string(j.total) + " cards.";
  return name + " file created with " + std::to_string(j.ocol) + " columns and " + std::to_string(j.orow) + " rows.";
}

}  // namespace ups
