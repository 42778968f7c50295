/*
 * Writes the imposed PDF for one input file. write_single_copy opens the input and checks its page
 * sizes, has sheet_layout work out the geometry and page_plan the page order, and then draws one
 * output page per sheet side. Refusals and the question about blank pages come before the first
 * output page is appended, so a declined job draws nothing. On each side the furniture beneath is
 * drawn first, then the pages with their cut marks, then what must lie on top.
 */
#include "imposition/single_copy/single_copy_writer.h"

#include <cmath>

#include "common/progress.h"
#include "common/prompter.h"
#include "common/writer_support.h"
#include "imposition/common/cell_grid.h"
#include "imposition/common/sheet_furniture.h"
#include "imposition/common/sheet_marks.h"
#include "imposition/single_copy/single_copy_layout.h"
#include "imposition/single_copy/single_copy_plan.h"
#include "pdf/pdf_engine.h"

namespace singlecopy {

namespace {

using imposition::mm;

// The frame the shared furniture measures from, for one side: the side's own left margin and
// gaps that add up to the side's real grid extent (gutter lists included).
imposition::SheetFrame frame_of(const SheetGeometry& g, bool back) {
  imposition::SheetFrame f;
  f.osx = g.osx;
  f.osy = g.osy;
  f.plm = g.grid_left(back);
  f.pbm = g.pbm;
  f.cw = g.cw;
  f.ch = g.ch;
  f.ocol = g.ocol;
  f.orow = g.orow;
  // An even share of the real gaps: a list of 10 and 20 over three columns becomes 15 twice. The
  // outer edges are exact this way, though single inner gaps may not be. One column has no gaps to
  // share and would divide by zero.
  f.ogx = g.ocol > 1 ? (g.grid_width() - g.ocol * g.cw) / (g.ocol - 1) : g.ogx;
  f.ogy = g.orow > 1 ? (g.grid_height() - g.orow * g.ch) / (g.orow - 1) : g.ogy;
  return f;
}

// The quarter turns of a page in its cell, in the order they are applied.
std::vector<int> cell_turns(const SheetGeometry& g, const SingleCopyJob& job, long long side) {
  std::vector<int> turns;
  const bool even = side % 2 == 0;
  // A back is seen mirrored left to right: a page turned a quarter has its head at a side, so
  // on a back it turns the other way to meet its front's head.
  if (g.forced_turn) turns.push_back(job.duplex && even ? 270 : 90);
  // A "Rotate" page also comes this way, because forced_turn and turned depend on different
  // captions and are never both set. Its half turn for flip_back follows the quarter turn already
  // in the list.
  if (!g.turned) {
    if (even && job.flip_back) turns.push_back(180);
  } else if (job.duplex && even) {
    turns.push_back(90);
    if (job.flip_back) turns.push_back(180);
  } else {
    turns.push_back(270);
    if (!job.duplex && job.flip_back) turns.push_back(180);
  }
  return turns;
}

void draw_job_description(PdfEngine& pdf, const SingleCopyJob& job, const SheetGeometry& g,
                          const imposition::SheetFrame& frame, const std::string& text) {
  const double size = common::val(job.job_desc_size);
  // The font has to be set before the descent and text width are measured below.
  pdf.SetFont(imposition::sheet_font(), PdfEngine::StyleNormal, size, true, 39);
  pdf.SaveGraphicState();
  const double right = frame.grid_right();
  if (job.job_location == 0) {
    const double d = pdf.GetDescent();
    // Placed to the right of the grid, then turned so that the text runs upwards from near the
    // bottom margin. The other location sets it level below the grid, moved left by its own width
    // so that it ends near the right edge.
    pdf.TranslateCoords(size + (right + g.blo + g.bll) - d, size + (g.pbm + g.blo + g.bll) - d);
    pdf.RotateCoords(90, 0, 0);
  } else {
    const double w = pdf.GetTextWidth(text);
    const double d = pdf.GetDescent();
    pdf.TranslateCoords(right - g.blo - g.bll - w, d + (g.pbm - g.blo - g.bll - size));
  }
  pdf.SetFillColor(0, 0, 0, 1);
  pdf.WriteText(0, 0, text);
  pdf.RestoreGraphicState();
}

// The C M Y K key straddling the sheet's bottom edge and the description centred under it.
void draw_plate_description(PdfEngine& pdf, const SingleCopyJob& job, const SheetGeometry& g, const std::string& text) {
  imposition::draw_plate_key(pdf, g.osx);
  // The origin is the sheet's lower left corner, also on a plate, so a negative y lies below the
  // sheet. The baseline then drops by 1.2 times the size, 43.2 points for size 36.
  const double y = -mm(5);
  const double size = common::val(job.plate_desc_size);
  pdf.SetFont(imposition::sheet_font(), PdfEngine::StyleNormal, size, true, 39);
  pdf.SetFillColor(0, 0, 0, 1);
  pdf.WriteText((g.osx - pdf.GetTextWidth(text)) / 2, y - 1.2 * size, text);
}

}  // namespace

std::string description_text(const std::string& text, const std::string& file_name, long long side, long long sides) {
  // Each placeholder in any letter case, one after the other, so that what an earlier one put
  // in (a file named "[DATE].pdf") is replaced by the later ones.
  const std::pair<std::string, std::string> values[] = {
      {"[filename]", file_name},
      {"[date]", common::today_dmy()},
      {"[page]", std::to_string(side)},
      {"[pageof]", std::to_string(side) + " of " + std::to_string(sides)},
      {"[stack]", "1"},
      {"[stackpage]", ""}};
  std::string out = text;
  for (const auto& [key, value] : values) {
    // The length test in the loop keeps substr within the text and also ends the search when the
    // text is shorter than the key.
    for (std::size_t at = 0; at + key.size() <= out.size();) {
      if (!common::equals_ci(out.substr(at, key.size()), key)) {
        ++at;
        continue;
      }
      out.replace(at, key.size(), value);
      // Skips the inserted value, so a file named "[filename].pdf" is not replaced again without
      // end.
      at += value.size();
    }
  }
  return out;
}

// Returns true only once the output is closed; a refusal, a failure or a "no" from the user gives
// false. The job is changed too: pdf_out is set at the start, and found_scale is cleared so that
// no scale from an earlier file remains.
bool write_single_copy(SingleCopyJob& job, PdfEngine& pdf, Prompter& ui, Progress& progress) {
  job.pdf_out = writer::output_path(job.pdf_in, "_single.pdf");
  job.found_scale.reset();
  const common::Path& out = job.pdf_out;
  if (job.plate && (!(job.pl_x > 0) || !(job.pl_y > 0))) {
    ui.message("The plate has no width or height.");
    return false;
  }
  if (writer::refuse(ui, imposition::fold_marks_error(job.fold_h, job.fold_v))) return false;
  const int n = writer::open_input(pdf, ui, job.pdf_in, out);
  if (n < 1) return false;
  PdfDocumentGuard guard(pdf);

  // Page sizes as shown; every page must match page 1 within the tolerance.
  progress.caption("Reading page sizes.");
  // Indexed by page number from 1; entry 0 belongs to no page.
  std::vector<double> p_w(static_cast<std::size_t>(n) + 1), p_h(p_w.size());
  std::vector<int> p_r(p_w.size());
  for (int i = 1; i <= n; ++i) {
    if (writer::refuse(ui, writer::sizeless_refusal(pdf, i, job.pdf_in))) return false;
    writer::shown_size(pdf, i, p_w[i], p_h[i]);
    p_r[i] = writer::normal_rotation(pdf.GetInOrientation(i));
    // Compared with page 1 and not with the page before, so small differences cannot add up along
    // the document.
    if (i > 1 && (std::abs(p_w[i] - p_w[1]) > common::tolerance || std::abs(p_h[i] - p_h[1]) > common::tolerance)) {
      ui.message("Cannot impose pages with different page sizes. Please use Scale of Resize module to set it right.");
      return false;
    }
    progress.yield();
  }

  double largest_w = 0, largest_h = 0;
  // Pages may still differ by the tolerance, so the automatic sheet is sized from the largest
  // while the grid uses page 1.
  imposition::largest_page(p_w, p_h, largest_w, largest_h);
  const LayoutOutcome layout = sheet_layout(job, n, p_w[1], p_h[1], largest_w, largest_h);
  // Handed back before the error check, so a scale found by the search reaches the job even if a
  // later step of the layout refuses.
  job.found_scale = layout.found_scale;
  if (!layout.error.empty()) {
    ui.message(layout.error);
    return false;
  }
  const SheetGeometry& g = layout.g;

  double plate_w = 0, plate_h = 0, plate_o = 0;
  if (job.plate) {
    plate_w = imposition::length_pt(common::number_text(job.pl_x));
    plate_h = imposition::length_pt(common::number_text(job.pl_y));
    plate_o = imposition::length_pt(common::number_text(job.pl_o));
    if (writer::refuse(ui, imposition::plate_fit_error(plate_w, plate_h, plate_o, g.osx, g.osy))) return false;
  }
  // Checks the page that will really be written, which is the plate when there is one.
  if (writer::refuse(ui, job.plate ? writer::page_size_refusal("The plate", plate_w, plate_h)
                                   : writer::page_size_refusal("The sheet", g.osx, g.osy)))
    return false;

  // The page plan.
  const PlanInput plan_in{n, g.ocol, g.orow, job.duplex, job.cut_stack, repeat_of(job.repeat)};
  const long long cells = static_cast<long long>(g.ocol) * g.orow;
  const long long missing = missing_slots(plan_in);
  // Must come before side_count, which returns 0 for this case and would hide the reason.
  if (plan_in.repeat == Repeat::PageWise && missing > 0 && cells * (job.duplex ? 2 : 1) < n) {
    ui.message("Invalid Repeat option");
    return false;
  }
  // The count is known without building the plan, so an oversized job is refused before its cell
  // lists take up memory.
  const long long side_total = side_count(plan_in);
  if (!writer::within_page_cap(ui, side_total)) return false;
  if (side_total * cells > kMaxPlacements) {
    ui.message("The imposition of " + writer::file_name(job.pdf_in) + " would place more than 10000000 pages.");
    return false;
  }
  // Only Repeat Off adds blanks, so only it asks: 10 pages on a 2 x 2 duplex sheet ask for 6.
  if (plan_in.repeat == Repeat::Off && missing > 0 &&
      !ui.askYesNo("Add " + std::to_string(missing) + " pages at end and proceed ?"))
    return false;
  std::vector<Side> plan;
  if (page_plan(plan_in, plan) != PlanStatus::Ok || plan.empty()) {
    ui.message("Invalid Repeat option");
    return false;
  }

  progress.caption("Laying out pages.");
  const long long sides = static_cast<long long>(plan.size());
  const std::string file_name = writer::file_name(job.pdf_in);
  const imposition::CutMarkStyle marks{g.bl, g.bll, g.blo, imposition::cmyk_of(job.cut_mark_color)};
  long long folds_v = writer::count_of(job.fold_v), folds_h = writer::count_of(job.fold_h);
  // In turned cells the page's upright and level directions change places, and the fold counts go
  // with them.
  if (g.turned) std::swap(folds_v, folds_h);

  imposition::SheetFurniture under;
  under.job_color_picker = job.job_color_picker;
  under.job_color = job.job_color;
  under.sheet_outline = job.sheet_outline;
  under.cut_mark_color = job.cut_mark_color;
  under.sheet_centre = job.sheet_centre;
  under.r_mark = job.r_mark;
  under.r_offset = imposition::length_pt(job.r_offset);
  under.top_strip = job.top_strip;
  under.file_name = file_name;
  imposition::SheetFurniture over;
  over.opa = imposition::opa_marks(job.opa, job.lmark, job.opa_dia, job.s_margin, job.t_margin, job.w_margin);

  // -1 marks a page without a template yet. Each page gets one at its first cell and reuses it on
  // later cells and sides.
  std::vector<int> templates(static_cast<std::size_t>(n) + 1, -1);
  for (long long side = 1; side <= sides; ++side) {
    const Side& cells_of_side = plan[static_cast<std::size_t>(side - 1)];
    const bool back = job.duplex && side % 2 == 0;
    const imposition::SheetFrame frame = frame_of(g, back);
    if (!pdf.Append()) return writer::fail_output(pdf, ui, out);
    pdf.SetColorSpace(PdfEngine::DeviceCMYK);
    if (job.plate) {
      pdf.SetPageWidth(plate_w);
      pdf.SetPageHeight(plate_h);
      // Centres the sheet on the plate and lifts it by plate_o; everything after this is drawn in
      // sheet coordinates. A plate of 1000 with a sheet of 800 moves it 100 to the right.
      pdf.TranslateCoords((plate_w - g.osx) / 2, plate_o);
    } else {
      pdf.SetPageWidth(g.osx);
      pdf.SetPageHeight(g.osy);
    }

    imposition::furniture_under(pdf, under, frame, side, sides);
    if (job.side_lay) imposition::draw_side_lay(pdf, {1, 1, 1, 1}, g.pbm, g.osx, imposition::sheet_font());
    if (!job.job_desc.empty())
      draw_job_description(pdf, job, g, frame, description_text(job.job_desc, file_name, side, sides));

    const std::vector<int> turns = cell_turns(g, job, side);
    std::size_t slot = 0;
    double y = g.pbm;
    // Bottom row first and left to right, the order in which the plan lists its cells; slot moves
    // on for blank cells too, or later pages would shift.
    for (int row = 1; row <= g.orow; ++row) {
      double x = g.grid_left(back);
      for (int col = 1; col <= g.ocol; ++col) {
        const long long page = cells_of_side[slot++];
        if (page > 0 && page <= n) {
          int& t = templates[static_cast<std::size_t>(page)];
          if (t < 0) t = writer::shown_template(pdf, static_cast<int>(page));
          if (t < 0) return writer::fail_output(pdf, ui, out);
          // Saving and restoring the state for each cell keeps its shift and turns from carrying
          // over to the next. The turns run in list order, and the page is then placed at its
          // unturned size.
          pdf.SaveGraphicState();
          pdf.TranslateCoords(x, y);
          for (int turn : turns) common::rotate_coords(pdf, turn, g.scaled_w, g.scaled_h);
          pdf.PlaceTemplateEx(t, 0, 0, g.scaled_w, g.scaled_h);
          pdf.RestoreGraphicState();
        }
        // Outside the page test, so blank cells get their cut marks as well.
        if (job.cut_marks) {
          imposition::draw_cell_marks(pdf, marks, x, y, g.cw, g.ch,
                                      imposition::grid_edges(false, col, row, g.ocol, g.orow, job.inner), folds_v,
                                      folds_h);
        }
        // Not asked for the last column, for which a gutter list has no entry; reading it would
        // run outside the list.
        if (col < g.ocol) x += g.cw + g.gap_after_column(col, back);
      }
      if (row < g.orow) y += g.ch + g.gap_after_row(row);
    }

    // Drawn after the cells so that these marks lie on top of the pages.
    imposition::furniture_over(pdf, over, frame, side, sides);
    if (!job.plate_desc.empty())
      draw_plate_description(pdf, job, g, description_text(job.plate_desc, file_name, side, sides));
    progress.yield();
  }

  progress.caption("Wrting Imposed PDF");
  // Drawing is finished and no early return from the loop can follow, so the guard is released
  // just before the output is closed.
  guard.commit();
  if (!writer::close_output(pdf, ui, out)) return false;
  progress.setVisible(false);
  return true;
}

}  // namespace singlecopy
